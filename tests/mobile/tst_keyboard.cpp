// Desktop keys in a real scene: Return presses the focused button, focus moved by the keyboard
// is scrolled into view (and a click scrolls nothing), and the redo key forms.

#include "common/keyboard_navigation.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QtTest>

using namespace kestrow;

namespace {

// Ten buttons 50 high in a page 200 high, and a horizontal row of buttons inside it.
const char* kScene = R"(
import QtQuick
import QtQuick.Controls
import Kestrow
Item {
    id: root
    width: 300; height: 200
    property var presses: []
    KeyboardNavigator {}
    Flickable {
        objectName: "page"
        anchors.fill: parent
        contentHeight: column.height
        Column {
            id: column
            Repeater {
                model: 10
                Button {
                    objectName: "button" + index
                    width: 200; height: 50
                    text: "Button " + index
                    onClicked: root.presses = root.presses.concat([index])
                }
            }
            TextField { objectName: "field"; width: 200; onAccepted: root.presses = root.presses.concat(["field"]) }
            TextArea { objectName: "notes"; width: 200 }
            Button { objectName: "afterNotes"; width: 200; text: "After" }
            // A sideways list of 20 rows, 4 shown: its rows are made as it scrolls.
            ListView {
                objectName: "row"
                width: 300; height: 40
                orientation: ListView.Horizontal
                model: 20
                delegate: Button { objectName: "cell" + index; width: 75; height: 40; text: index }
            }
        }
    }
})";

// Searches depth first through the visual children. Buttons made by a Repeater or a ListView
// belong to that tree but need not be QObject children of the page, so findChild could miss them.
QQuickItem* find(QQuickItem* under, const QString& name) {
    if (under->objectName() == name) return under;
    for (QQuickItem* child : under->childItems())
        if (QQuickItem* found = find(child, name)) return found;
    return nullptr;
}

// Ends the whole run when the name is unknown, because QVERIFY cannot be used in a function that
// returns a value. Callers may therefore use the result without a null check.
QQuickItem* item(QQuickView& view, const char* name) {
    QQuickItem* found = find(view.rootObject(), QString::fromLatin1(name));
    if (!found) qFatal("no item %s", name);
    return found;
}

// Gives the presses in the order they happened: a button adds its index and the text field adds
// "field".
QVariantList clicked(QQuickView& view) {
    return view.rootObject()->property("presses").toList();
}

} // namespace

// init and cleanup run around every test and every data row, so each starts with a new window, no
// scrolling and an empty list of presses.
class KeyboardTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup() { view_.reset(); }
    void return_and_enter_press_the_focused_button_data();
    void return_and_enter_press_the_focused_button();
    void return_leaves_other_controls_their_own_handling();
    void tab_scrolls_the_focused_control_into_view();
    void a_click_scrolls_nothing();
    void tab_leaves_a_multi_line_field();
    void tab_reaches_every_row_of_a_list_in_order();
    void position_showing_data();
    void position_showing();
    void redo_has_both_forms_once();

private:
    std::unique_ptr<QQuickView> view_;
};

void KeyboardTest::init() {
    view_ = std::make_unique<QQuickView>();
    // Has to come before the scene is compiled, so that its import of Kestrow is looked up in the
    // resources.
    view_->engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
    QQmlComponent component(view_->engine());
    component.setData(kScene, QUrl());
    view_->setContent(QUrl(), &component, component.create());
    // A mistake in the scene text leaves no root object, and the component's own error then
    // becomes the failure message.
    QVERIFY2(view_->rootObject(), qPrintable(component.errorString()));
    view_->show();
    QVERIFY(QTest::qWaitForWindowExposed(view_.get()));
    view_->requestActivate();
    // An item has active focus only while its window is active. Without this wait the focus checks
    // would depend on how quickly the window system answers.
    QVERIFY(QTest::qWaitForWindowActive(view_.get()));
}

void KeyboardTest::return_and_enter_press_the_focused_button_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QVariantList>("expected");
    QTest::newRow("Return") << int(Qt::Key_Return) << int(Qt::NoModifier) << QVariantList{2};
    // The keypad key is a different key code and arrives with its own modifier, so a check for no
    // modifiers at all would miss it.
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << QVariantList{2};
    // Ctrl+Return belongs to whatever shortcut has it, not to the button.
    QTest::newRow("Ctrl+Return") << int(Qt::Key_Return) << int(Qt::ControlModifier) << QVariantList{};
}

void KeyboardTest::return_and_enter_press_the_focused_button() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QVariantList, expected);
    QQuickItem* button = item(*view_, "button2");
    button->forceActiveFocus(Qt::TabFocusReason);
    // Press and release are sent apart, where keyClick would send both, so that the state in
    // between can be checked.
    QTest::keyPress(view_.get(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    // Pressed while the key is down, clicked when it comes up, as with Space.
    QCOMPARE(button->property("pressed").toBool(), expected.size() == 1);
    QVERIFY(clicked(*view_).isEmpty());
    QTest::keyRelease(view_.get(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(clicked(*view_), expected);
    QVERIFY(!button->property("pressed").toBool());
}

void KeyboardTest::return_leaves_other_controls_their_own_handling() {
    item(*view_, "field")->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(view_.get(), Qt::Key_Return);
    QCOMPARE(clicked(*view_), QVariantList{QStringLiteral("field")});
    // A disabled button is not pressed.
    QQuickItem* button = item(*view_, "button1");
    // Focused while still enabled and disabled afterwards, so the key is sent just after the
    // button loses its right to react.
    button->forceActiveFocus(Qt::TabFocusReason);
    button->setEnabled(false);
    QTest::keyClick(view_.get(), Qt::Key_Return);
    // The one entry is the "field" from above; the disabled button has added nothing.
    QCOMPARE(clicked(*view_).size(), 1);
}

void KeyboardTest::tab_scrolls_the_focused_control_into_view() {
    QQuickItem* page = item(*view_, "page");
    item(*view_, "button0")->forceActiveFocus(Qt::TabFocusReason);
    // Buttons 0 to 3 are shown; the fifth Tab reaches button 5 (y 250 to 300).
    for (int i = 0; i < 5; ++i) QTest::keyClick(view_.get(), Qt::Key_Tab);
    QCOMPARE(view_->activeFocusItem(), item(*view_, "button5"));
    // The page moves just far enough to show the lower edge with a margin of 8: 300 + 8 - 200 =
    // 108.
    QCOMPARE(page->property("contentY").toDouble(), 300.0 + 8 - 200);
    // Back up: button 1 (y 50 to 100) shows with the margin above it.
    for (int i = 0; i < 4; ++i) QTest::keyClick(view_.get(), Qt::Key_Backtab);
    QCOMPARE(view_->activeFocusItem(), item(*view_, "button1"));
    // Going up, the upper edge decides: 50 - 8 = 42. Buttons 4 and 3 lay inside the view at 108
    // and needed no scrolling; button 2 at 100 was the first that did.
    QCOMPARE(page->property("contentY").toDouble(), 50.0 - 8);
    // Return on the focused, scrolled-to button presses it.
    QTest::keyClick(view_.get(), Qt::Key_Return);
    QCOMPARE(clicked(*view_), QVariantList{1});
}

void KeyboardTest::tab_leaves_a_multi_line_field() {
    QQuickItem* notes = item(*view_, "notes");
    notes->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(view_.get(), Qt::Key_A);
    QTest::keyClick(view_.get(), Qt::Key_B);
    QTest::keyClick(view_.get(), Qt::Key_Tab);
    QCOMPARE(view_->activeFocusItem(), item(*view_, "afterNotes"));
    // A text area would normally take Tab as a character, so the unchanged text shows that the key
    // moved the focus and nothing else.
    QCOMPARE(notes->property("text").toString(), QString("ab"));
    QTest::keyClick(view_.get(), Qt::Key_Backtab);
    QCOMPARE(view_->activeFocusItem(), notes);
    QTest::keyClick(view_.get(), Qt::Key_Backtab);
    QCOMPARE(view_->activeFocusItem(), item(*view_, "field"));
    QCOMPARE(notes->property("text").toString(), QString("ab"));
}

void KeyboardTest::a_click_scrolls_nothing() {
    QQuickItem* page = item(*view_, "page");
    QQuickItem* partly = item(*view_, "button3"); // y 150 to 200, the view ends at 200
    page->setProperty("contentY", 20.0);
    // The point is worked out after the page was scrolled, so it includes the shift: y is 150 + 10
    // - 20 = 140 in the window.
    QTest::mouseClick(view_.get(), Qt::LeftButton, {}, partly->mapToScene({10, 10}).toPoint());
    QCOMPARE(clicked(*view_), QVariantList{3});
    QCOMPARE(page->property("contentY").toDouble(), 20.0);
}

void KeyboardTest::tab_reaches_every_row_of_a_list_in_order() {
    item(*view_, "afterNotes")->forceActiveFocus(Qt::TabFocusReason);
    // The row is 300 wide and a cell 75, so most cells do not exist yet when the loop starts. Each
    // Tab has to bring the next one into being before it can take the focus.
    for (int i = 0; i < 20; ++i) {
        QTest::keyClick(view_.get(), Qt::Key_Tab);
        // Compared by name and not by pointer, since a cell that scrolls away may be destroyed and
        // made again as another object.
        QCOMPARE(view_->activeFocusItem()->objectName(), QStringLiteral("cell%1").arg(i));
    }
    // And back, through the rows made again while scrolling back.
    for (int i = 18; i >= 0; --i) {
        QTest::keyClick(view_.get(), Qt::Key_Backtab);
        QCOMPARE(view_->activeFocusItem()->objectName(), QStringLiteral("cell%1").arg(i));
    }
}

void KeyboardTest::position_showing_data() {
    QTest::addColumn<double>("start");
    QTest::addColumn<double>("end");
    QTest::addColumn<double>("position");
    QTest::addColumn<double>("expected");
    // A view 100 long over content positions 0 to 400, margin 8.
    QTest::newRow("shown stays") << 20.0 << 60.0 << 0.0 << 0.0;
    // Moves until the end and its margin fit: 180 + 8 - 100 = 88.
    QTest::newRow("below") << 150.0 << 180.0 << 0.0 << 88.0;
    // Moves back until the start and its margin fit: 30 - 8 = 22.
    QTest::newRow("above") << 30.0 << 50.0 << 100.0 << 22.0;
    // 2 - 8 = -6 lies before the content, so the position stops at 0 and the margin is cut short.
    QTest::newRow("near the start, clamped") << 2.0 << 20.0 << 50.0 << 0.0;
    // 498 + 8 - 100 = 406 is past the last position, so it stops at 400.
    QTest::newRow("near the end, clamped") << 480.0 << 498.0 << 0.0 << 400.0;
    // The item is 150 long and cannot fit in 100. Lining up its end would give 208 and hide its
    // start, so the start wins: 150 - 8 = 142.
    QTest::newRow("taller than the view shows its start") << 150.0 << 300.0 << 0.0 << 142.0;
}

void KeyboardTest::position_showing() {
    QFETCH(double, start);
    QFETCH(double, end);
    QFETCH(double, position);
    QFETCH(double, expected);
    QCOMPARE(positionShowing(start, end, position, 100, 0, 400, 8), expected);
}

void KeyboardTest::redo_has_both_forms_once() {
    const QStringList keys = redoKeySequences();
    QVERIFY(keys.contains(QStringLiteral("Ctrl+Shift+Z")));
    QVERIFY(keys.contains(QStringLiteral("Ctrl+Y")));
    // The platform's own redo key may be one of the two forms above; a set as large as the list
    // shows that it was not added twice.
    QCOMPARE(QSet<QString>(keys.begin(), keys.end()).size(), keys.size());
    // The platform's bindings differ between systems, so they are asked for here and compared in
    // the portable spelling that the list uses.
    for (const QKeySequence& key : QKeySequence::keyBindings(QKeySequence::Redo))
        QVERIFY(keys.contains(key.toString(QKeySequence::PortableText)));
}

QTEST_MAIN(KeyboardTest)
#include "tst_keyboard.moc"
