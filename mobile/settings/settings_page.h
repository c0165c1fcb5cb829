#pragma once

// What the Settings page shows and does: the market-data key pair and the AI key (saved to the
// secure store as they are typed), the flow-inspection switch, the colour reset, the error
// reports tile, clearing the downloaded prices, and the link tiles. One is made per page; the
// answers that arrive after the page has gone are dropped.

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <filesystem>

namespace kestrow {

// Deletes every entry directly in `folder` whose name begins with "data_": files, links (never
// what they point at) and empty folders. Nothing inside a sub-folder is looked at: a "data_"
// folder that is not empty fails to delete, and the first failure stops the clearing with its
// error. A missing folder deletes nothing.
void clearDownloadedPriceData(const std::filesystem::path& folder);

class MobileSettingsModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The preferences store has arrived; until then the page shows only a progress indicator.
    Q_PROPERTY(bool ready READ ready NOTIFY changed)
    // The stored values, put into the fields once read (not an edit).
    Q_PROPERTY(QString alpacaKeyId READ alpacaKeyId NOTIFY storedKeysRead)
    Q_PROPERTY(QString alpacaSecret READ alpacaSecret NOTIFY storedKeysRead)
    Q_PROPERTY(QString openAiKey READ openAiKey NOTIFY storedKeysRead)
    Q_PROPERTY(bool flowInspection READ flowInspection NOTIFY changed)
    Q_PROPERTY(QString marketDataTitle READ marketDataTitle NOTIFY changed)
    Q_PROPERTY(QString marketDataSubtitle READ marketDataSubtitle CONSTANT)
    Q_PROPERTY(QString aiTitle READ aiTitle NOTIFY changed)
    Q_PROPERTY(QString aiSubtitle READ aiSubtitle CONSTANT)
    Q_PROPERTY(QString reportsSubtitle READ reportsSubtitle NOTIFY reportsChanged)
    Q_PROPERTY(QString websiteHost READ websiteHost CONSTANT)
    Q_PROPERTY(bool hasCommunity READ hasCommunity CONSTANT)
public:
    static inline const QString kFlowInspectionKey = QStringLiteral("enable_flow_inspection");
    static inline const QString kPriceFolder = QStringLiteral("alpaca_data");

    explicit MobileSettingsModel(QObject* parent = nullptr);

    bool ready() const { return ready_; }
    QString alpacaKeyId() const { return keyId_; }
    QString alpacaSecret() const { return secret_; }
    QString openAiKey() const { return aiKey_; }
    bool flowInspection() const { return flowInspection_; }
    QString marketDataTitle() const;
    QString marketDataSubtitle() const;
    QString aiTitle() const;
    QString aiSubtitle() const;
    QString reportsSubtitle() const;
    QString websiteHost() const;
    bool hasCommunity() const;

    // Typing in a key field.
    Q_INVOKABLE void editAlpacaKeyId(const QString& text);
    Q_INVOKABLE void editAlpacaSecret(const QString& text);
    Q_INVOKABLE void editOpenAiKey(const QString& text);
    Q_INVOKABLE void setFlowInspection(bool on);
    Q_INVOKABLE void resetColors();
    Q_INVOKABLE void openErrorReports();
    Q_INVOKABLE void clearPriceData();
    Q_INVOKABLE void openMarketDataSite();
    Q_INVOKABLE void openAiKeysPage();
    Q_INVOKABLE void openWebsite();
    Q_INVOKABLE void openCommunity();

signals:
    void changed();
    void storedKeysRead();
    void reportsChanged();

private:
    void _saveAlpaca();

    bool ready_ = false;
    QString keyId_;
    QString secret_;
    QString aiKey_;
    bool flowInspection_ = false;
};

} // namespace kestrow
