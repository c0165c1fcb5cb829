/*
 * Backs the Settings page with the user's keys, the flow-inspection switch and a few actions. The
 * constructor starts three independent reads, for the Alpaca pair, the OpenAI key and the
 * preferences, and each answer fills its members and notifies the page in its own time. Edits go
 * the other way: the member changes first, then the page is told, then the value is handed on to
 * be saved. The actions QML calls run inside guardQmlCall, and callbacks that may outlive the call
 * hold a QPointer to the page or no page at all.
 */
#include "settings_page.h"

#include "ai/ai_client.h"
#include "navigation/navigation_service.h"
#include "platform/build_settings.h"
#include "platform/preferences.h"
#include "platform/url_launcher.h"
#include "reports/crash_reports.h"
#include "reports/error_boundary.h"
#include "run/alpaca_credentials.h"
#include "run/counter.h"
#include "run/offset_providor.h"
#include "navigation/prompts.h"
#include "state/providers.h"

#include <QDir>
#include <QPointer>
#include <QUrl>

#include <algorithm>
#include <vector>

namespace kestrow {

namespace fs = std::filesystem;

void clearDownloadedPriceData(const fs::path& folder) {
    if (!fs::is_directory(folder)) return;
    // Paths are collected before anything is deleted, because removing entries during a directory
    // walk leaves it open whether the walk still reports them.
    std::vector<fs::path> doomed;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        if (entry.path().filename().string().starts_with("data_")) doomed.push_back(entry.path());
    }
    // Sorted so that a failure stops at a predictable place: if data_b is a folder that is not
    // empty, data_a is gone and data_c stays.
    std::sort(doomed.begin(), doomed.end());
    // remove() takes a link itself and refuses a folder that is not empty.
    for (const fs::path& path : doomed) fs::remove(path);
}

namespace {

QString hostOf(const QString& address) {
    return QUrl(webAddress(address)).host();
}

Providers& providers() {
    return Providers::app();
}

} // namespace

MobileSettingsModel::MobileSettingsModel(QObject* parent) : QObject(parent) {
    connect(&CrashReports::instance(), &CrashReports::reportsChanged, this,
            &MobileSettingsModel::reportsChanged);
    const QPointer<MobileSettingsModel> page(this);
    AlpacaCredentials::own([page](const KeyPair& pair) {
        if (!page) return;
        page->keyId_ = pair.keyId;
        page->secret_ = pair.secret;
        emit page->storedKeysRead();
        emit page->changed();
    });
    OpenAiCredentials::own([page](const QString& key) {
        if (!page) return;
        page->aiKey_ = key;
        emit page->storedKeysRead();
        emit page->changed();
    });
    Preferences::getInstance([page](Preferences* preferences) {
        if (!page) return;
        // Set even when the answer is null: the page then opens with the switch off instead of
        // keeping its progress indicator for good.
        page->ready_ = true;
        page->flowInspection_ =
            preferences && preferences->getBool(kFlowInspectionKey).value_or(false);
        emit page->changed();
    });
}

// A half-typed pair does not count: with a key ID and a secret of only spaces, the text is still
// one of the two later ones.
QString MobileSettingsModel::marketDataTitle() const {
    // A run takes the own pair only when both halves are set.
    if (KeyPair{keyId_.trimmed(), secret_.trimmed()}.complete())
        return QStringLiteral("Your own key is used for price data.");
    // A build without a guest pair has nothing to fall back on: a run asks for the user's keys.
    if (!AlpacaCredentials::guestPair().complete())
        return QStringLiteral("Add your own key and secret to back-test strategies.");
    return QStringLiteral(
        "Using the shared guest key, limited to 200 requests a minute for everyone.");
}

QString MobileSettingsModel::marketDataSubtitle() const {
    return QStringLiteral("Get a free key and secret at ") +
           hostOf(BuildSettings::fromEnvironment().marketDataSite);
}

QString MobileSettingsModel::aiTitle() const {
    if (!aiKey_.trimmed().isEmpty()) return QStringLiteral("Your own key is used for Create and Ask AI.");
    switch (AiClient::fallbackKey().first) {
    case AiKeySource::keyFile:
        return QStringLiteral("The key in %1 is used for Create and Ask AI.").arg(AiClient::keyFile());
    case AiKeySource::environment:
        return QStringLiteral("The key in OPENAI_API_KEY is used for Create and Ask AI.");
    case AiKeySource::shared:
        return QStringLiteral("Using the shared key, which allows 50 requests a session.");
    default:
        return QStringLiteral("Add your own key to use Create and Ask AI.");
    }
}

QString MobileSettingsModel::aiSubtitle() const {
    return QStringLiteral("Create one at ") + hostOf(BuildSettings::fromEnvironment().aiPlatformSite);
}

QString MobileSettingsModel::reportsSubtitle() const {
    const qsizetype count = CrashReports::reports().size();
    if (count == 0) return QStringLiteral("Nothing recorded on this device");
    return QString::number(count) + QStringLiteral(" recorded \u00B7 copy one to send to the developer");
}

QString MobileSettingsModel::websiteHost() const {
    return hostOf(BuildSettings::fromEnvironment().website);
}

bool MobileSettingsModel::hasCommunity() const {
    return !BuildSettings::fromEnvironment().community.isEmpty();
}

void MobileSettingsModel::_saveAlpaca() {
    // Sends changed and not storedKeysRead, to which the key properties are tied, so that typing
    // refreshes the titles without putting text back into the field being edited.
    emit changed();
    AlpacaCredentials::saveOwn(keyId_, secret_);
}

void MobileSettingsModel::editAlpacaKeyId(const QString& text) {
    guardQmlCall([&] {
        // Masked from this keystroke on, before the queued write gets to it.
        CrashReports::addSecret(text.trimmed(), kAlpacaKeyEntry);
        keyId_ = text;
        _saveAlpaca();
    });
}

void MobileSettingsModel::editAlpacaSecret(const QString& text) {
    guardQmlCall([&] {
        CrashReports::addSecret(text.trimmed(), kAlpacaSecretEntry);
        secret_ = text;
        _saveAlpaca();
    });
}

// The text is kept and handed on as typed, spaces included; it is trimmed here only for masking,
// and in aiTitle to test for a key.
void MobileSettingsModel::editOpenAiKey(const QString& text) {
    guardQmlCall([&] {
        CrashReports::addSecret(text.trimmed(), kOpenAiKeyEntry);
        aiKey_ = text;
        emit changed();
        OpenAiCredentials::saveOwn(text);
    });
}

void MobileSettingsModel::setFlowInspection(bool on) {
    guardQmlCall([&] {
        flowInspection_ = on;
        emit changed();
        // The callback carries the value itself, so the save does not depend on the page still
        // being open. Without a store the switch still acts on the running app through the
        // OffsetProvidor call, but it is not kept.
        Preferences::getInstance([on](Preferences* preferences) {
            if (preferences) preferences->set(kFlowInspectionKey, on);
        });
        providers().read<OffsetProvidor>().set_flow_inspection(on);
    });
}

void MobileSettingsModel::resetColors() {
    guardQmlCall([&] {
        Counter& counter = providers().read<Counter>();
        counter.reset_colors();
        // Sent only after the reset, so that listeners of the Counter read the new colours.
        emit counter.changed();
        NavigationService::instance().showSnackBar(QStringLiteral("Colors reset"), 4);
    });
}

void MobileSettingsModel::openErrorReports() {
    guardQmlCall([] { CrashReports::openCrashReports(); });
}

void MobileSettingsModel::clearPriceData() {
    guardQmlCall([&] {
        const QPointer<MobileSettingsModel> page(this);
        confirmMobile(
            QStringLiteral("Clear price data?"), QStringLiteral("Prices download again on the next backtest."),
            [page](bool yes) {
                if (!yes) return;
                // The answer can come after guardQmlCall has returned, so a failed deletion is
                // caught and recorded here; the return keeps the OK message from following it.
                try {
                    // kPriceFolder is a relative name, resolved against the process's current
                    // directory at the time of the answer.
                    clearDownloadedPriceData(
                        QDir::current().filePath(kPriceFolder).toStdString());
                } catch (...) {
                    recordQmlCallError(std::current_exception(), CrashReports::kUncaughtKind);
                    return;
                }
                // Only the message depends on the page; the files are deleted even when it has
                // closed.
                if (page)
                    NavigationService::instance().showSnackBar(
                        QStringLiteral("OK, price data will be downloaded again."), 4);
            },
            QStringLiteral("Clear"));
    });
}

void MobileSettingsModel::openMarketDataSite() {
    guardQmlCall([] { launchUrl(webAddress(BuildSettings::fromEnvironment().marketDataSite)); });
}

void MobileSettingsModel::openAiKeysPage() {
    guardQmlCall([] {
        QUrl site(webAddress(BuildSettings::fromEnvironment().aiPlatformSite));
        // Replaces whatever path the configured address has and keeps its host.
        site.setPath(QStringLiteral("/account/api-keys"));
        launchUrl(site.toString());
    });
}

void MobileSettingsModel::openWebsite() {
    guardQmlCall([] { launchUrl(websiteAddress(BuildSettings::fromEnvironment())); });
}

void MobileSettingsModel::openCommunity() {
    guardQmlCall([] { launchUrl(webAddress(BuildSettings::fromEnvironment().community)); });
}

} // namespace kestrow
