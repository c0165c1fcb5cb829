#pragma once

// What the studio page shows of the open strategy and what its title bar, file menu, tidy card
// and view switch do. The page binds to these properties and calls these invokables; the
// questions and messages go through NavigationService.

#include "plain_language.h"

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace kestrow {

class StudioPage : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // No strategy has been loaded yet: the page shows only a progress indicator.
    Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString description READ description NOTIFY changed)
    Q_PROPERTY(bool hasRows READ hasRows NOTIFY changed)
    // "This may not backtest: …", or empty.
    Q_PROPERTY(QString problemsText READ problemsText NOTIFY changed)
    Q_PROPERTY(bool sentenceOffered READ sentenceOffered NOTIFY changed)
    Q_PROPERTY(bool sentenceShown READ sentenceShown NOTIFY changed)
    // The sentence's parts: {text, editable}.
    Q_PROPERTY(QVariantList parts READ parts NOTIFY changed)
    // Weight blocks that do nothing, wrappers made in this run left out.
    Q_PROPERTY(int tidyCount READ tidyCount NOTIFY changed)
    Q_PROPERTY(bool tidyCardShown READ tidyCardShown NOTIFY changed)
    Q_PROPERTY(QString tidyMenuText READ tidyMenuText NOTIFY changed)
    // "Save" is offered: unsaved edits, or the open strategy's file was deleted.
    Q_PROPERTY(bool unsaved READ unsaved NOTIFY changed)
public:
    static constexpr int kSentenceLimit = 300;

    explicit StudioPage(QObject* parent = nullptr);

    bool loaded() const { return loaded_; }
    const QString& title() const { return title_; }
    const QString& description() const { return description_; }
    bool hasRows() const { return hasRows_; }
    const QString& problemsText() const { return problemsText_; }
    bool sentenceOffered() const { return sentenceOffered_; }
    bool sentenceShown() const;
    const QVariantList& parts() const { return parts_; }
    int tidyCount() const { return tidyCount_; }
    bool tidyCardShown() const;
    QString tidyMenuText() const;
    bool unsaved() const;

    Q_INVOKABLE void save();
    // Asks for a name, then, while there are unsaved changes, whether to discard them.
    Q_INVOKABLE void newStrategy();
    Q_INVOKABLE void discardChanges();
    Q_INVOKABLE void deleteStrategy();
    Q_INVOKABLE void undo();
    Q_INVOKABLE void redo();
    Q_INVOKABLE void toggleShowAllBlocks();
    Q_INVOKABLE void chooseSentenceView(bool sentence);
    Q_INVOKABLE void dismissTidy();
    // Removes the weight blocks that do nothing as one undo step.
    Q_INVOKABLE void tidyUp();
    // The ask-AI bar, and "Explain this strategy" with `explain`.
    Q_INVOKABLE void askAi(bool explain);
    // The part editor's text for a part of the sentence, written as one undo step; the message
    // for the user when nothing was written, else empty.
    Q_INVOKABLE QString editPart(int part, const QString& typed);
    // The part editor on a part of the sentence; what it submits goes to editPart.
    Q_INVOKABLE void openPartEditor(int part);
    // The node editor on the strategy itself: its name and description.
    Q_INVOKABLE void editRoot();

signals:
    void changed();
    // Another strategy replaced the one shown (opened, made or reloaded).
    void opened();

private:
    void refresh();

    bool loaded_ = false;
    QString title_;
    QString description_;
    bool hasRows_ = false;
    QString problemsText_;
    bool sentenceOffered_ = false;
    QVariantList parts_;
    std::vector<Part> sentence_;
    int tidyCount_ = 0;
    const void* shownTree_ = nullptr;
};

} // namespace kestrow
