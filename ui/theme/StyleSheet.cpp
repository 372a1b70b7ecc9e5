/*
 * Keeps the look of the application in one Qt style sheet and returns it as a QString. Rules for
 * bare widget types set the base, object names such as #title address particular widgets, and
 * dynamic properties such as kind or floating select variants. These names and values have to
 * match the strings set on the widgets exactly, because a selector that matches nothing is passed
 * over silently. Colours are written out in each rule, so changing a shared shade such as #d6a46d
 * means changing every rule that uses it.
 */
#include "ui/theme/StyleSheet.h"

namespace CorvelaneVideo {

namespace {

// The menu and the vertical scroll bar appear once each, with the values in effect.
constexpr char16_t kStyleSheet[] = uR"css(
QWidget { background: #0f1114; color: #efe9df; font-family: "Segoe UI Variable", "Segoe UI"; font-size: 10pt; }
QMainWindow, QDialog { background: #0f1114; }
QLabel { background: transparent; }
QLabel#eyebrow { color: #d6a46d; font-size: 8pt; font-weight: 700; letter-spacing: 1.8px; }
QLabel#title { color: #efe9df; font-size: 20pt; font-weight: 700; }
QLabel#hint { color: #9b9690; font-size: 11pt; }
QLabel#dialogTitle { color: #efe9df; font-size: 15pt; font-weight: 600; }
QLabel#dialogText { color: #d5cec4; font-size: 11pt; }
QLabel#sectionTitle { color: #efe9df; font-size: 12pt; font-weight: 600; }
QLabel#errorBanner { background: #3a1f1c; color: #f0b8a8; border: none; border-bottom: 1px solid #5a2f28; padding: 8px 14px; }
QLabel#errorBanner[info="true"] { background: #1d1b19; color: #d6a46d; border-bottom: 1px solid #4a392a; }
QLabel#timeLabel { color: #9b9690; font-size: 9pt; }
QLabel#sidebarSection { color: #6e675f; font-size: 8pt; font-weight: 700; letter-spacing: 1.6px; padding: 0 10px; }
QLabel#sidebarVersion { color: #6e675f; font-size: 8pt; padding: 4px 10px 0 10px; }
QFrame#card { background: #14161a; border: 1px solid #2a2620; border-radius: 4px; }
QFrame#controlBar { background: #14161a; border: none; border-top: 1px solid #2a2620; }
QFrame#controlBar[floating="true"] { background: #14161a; border: 1px solid #4a392a; border-radius: 10px; }
QFrame#topBar { background: #0f1114; border: none; border-bottom: 1px solid #2a2620; }
QFrame#sidebar { background: #0c0e11; border: none; border-right: 1px solid #2a2620; }
QFrame#inspector { background: #0c0e11; border: none; border-left: 1px solid #2a2620; }
QTabWidget#inspectorTabs::pane { border: none; border-top: 1px solid #2a2620; background: #0c0e11; }
QTabBar::tab { background: transparent; color: #a49d92; padding: 11px 16px 9px 16px; border: none; border-bottom: 2px solid transparent; }
QTabBar::tab:hover { color: #f0c18d; }
QTabBar::tab:selected { color: #f0c18d; border-bottom: 2px solid #d6a46d; }
QFrame#playPage { background: #000000; }
QFrame#viewFrame { background: #000000; border: 1px solid rgba(214,164,109,95); }
QFrame#viewFrame[flat="true"] { border: none; }
QScrollArea#homeScroll, QWidget#homeContent { background: transparent; }
QListView#strip { background: transparent; border: none; }
QPlainTextEdit#analysisText { background: #14161a; border: 1px solid #2a2620; border-radius: 8px; padding: 10px; selection-background-color: #3a291c; selection-color: #f0c18d; }
QPushButton { background: #1d1b19; border: 1px solid #3a3229; border-radius: 6px; padding: 7px 14px; color: #d5cec4; }
QPushButton:hover { border: 1px solid #d6a46d; color: #f0c18d; }
QPushButton:pressed { background: #3a291c; }
QPushButton:checked { background: #3a291c; border: 1px solid #6a5238; color: #f0c18d; }
QPushButton[kind="primary"] { background: #1d1b19; border: 1px solid #8a6a43; color: #f0c18d; font-weight: 600; }
QPushButton[kind="primary"]:hover { background: #3a291c; border: 1px solid #d6a46d; color: #f6d3a8; }
QPushButton[kind="primary"]:pressed { background: #2a1f15; }
QPushButton[kind="ghost"] { background: transparent; border: 1px solid transparent; color: #b8b1a6; }
QPushButton[kind="ghost"]:hover { background: #1d1b19; border: 1px solid #3a3229; color: #f0c18d; }
QPushButton[kind="ghost"]:checked { background: #3a291c; border: 1px solid #3a291c; color: #f0c18d; }
QPushButton[kind="danger"] { background: #2a1a17; border: 1px solid #7a3b2e; color: #f0a898; font-weight: 600; }
QPushButton[kind="danger"]:hover { background: #3a1f1c; border: 1px solid #b0503e; color: #ffc0b0; }
QPushButton[kind="danger"]:pressed { background: #2a1512; }
QPushButton[kind="nav"] { background: transparent; border: none; border-bottom: 2px solid transparent; border-radius: 0; padding: 15px 12px 13px 12px; color: #a49d92; }
QPushButton[kind="nav"][compact="true"] { padding: 15px 8px 13px 8px; }
QPushButton[kind="nav"]:hover { color: #f0c18d; }
QPushButton[kind="nav"][open="true"], QPushButton[kind="nav"]:checked { background: transparent; color: #f0c18d; border: none; border-bottom: 2px solid #d6a46d; }
QPushButton#brandButton { background: transparent; border: none; padding: 0 4px; color: #d6a46d; font-size: 9pt; font-weight: 700; letter-spacing: 2.4px; }
QPushButton#brandButton:hover { color: #f0c18d; }
QPushButton#sidebarItem { background: transparent; border: none; border-radius: 6px; padding: 0 10px; color: #b8b1a6; text-align: left; }
QPushButton#sidebarItem:hover { background: #1d1b19; color: #f0c18d; }
QPushButton#sidebarItem:checked { background: #3a291c; color: #f0c18d; font-weight: 600; }
QPushButton#sidebarItem[role="footer"] { color: #9b9690; }
QPushButton:disabled { color: #6e675f; border: 1px solid #2a2620; }
QToolButton { background: transparent; border: none; border-radius: 4px; padding: 6px; color: #d5cec4; }
QToolButton:hover { background: #1d1b19; color: #f0c18d; }
QToolButton:checked { background: #3a291c; color: #f0c18d; }
QToolButton#speedButton { background: transparent; border: none; padding: 2px 6px; color: #d6a46d; font-weight: 600; }
QToolButton#speedButton:hover { color: #f0c18d; }
QLineEdit { background: #1d1b19; border: 1px solid #3a3229; border-radius: 6px; padding: 6px 10px; color: #efe9df; selection-background-color: #3a291c; selection-color: #f0c18d; }
QLineEdit:hover { border: 1px solid #6a5238; }
QLineEdit:focus { border: 1px solid #d6a46d; }
QComboBox { background: #1d1b19; border: 1px solid #3a3229; border-radius: 6px; padding: 6px 10px; color: #efe9df; }
QComboBox:hover { border: 1px solid #d6a46d; }
QComboBox::drop-down { subcontrol-origin: padding; subcontrol-position: center right; width: 20px; border: none; background: transparent; }
QComboBox::down-arrow { width: 0; height: 0; border-left: 4px solid #1d1b19; border-right: 4px solid #1d1b19; border-top: 5px solid #b8b1a6; }
QComboBox QAbstractItemView { background: #14161a; border: 1px solid #4a392a; color: #efe9df; selection-background-color: #3a291c; selection-color: #f0c18d; outline: none; }
QCheckBox { spacing: 8px; }
QCheckBox::indicator { width: 14px; height: 14px; border: 1px solid #6a5238; border-radius: 3px; background: #1d1b19; }
QCheckBox::indicator:hover { border: 1px solid #d6a46d; }
QCheckBox::indicator:checked { background: #d6a46d; border: 1px solid #d6a46d; }
QProgressBar { background: #1d1b19; border: 1px solid #3a3229; border-radius: 4px; }
QProgressBar::chunk { background: #d6a46d; border-radius: 3px; }
QSlider:horizontal { background: transparent; }
QSlider::groove:horizontal { height: 4px; background: #2a2620; border-radius: 2px; }
QSlider::sub-page:horizontal { background: #d6a46d; border-radius: 2px; }
QSlider::handle:horizontal { width: 12px; height: 12px; background: #f0c18d; border-radius: 6px; margin: -4px 0; }
QSlider::handle:horizontal:hover { background: #ffd9a8; }
QSlider::groove:vertical { width: 4px; background: #2a2620; border-radius: 2px; }
QSlider::sub-page:vertical { background: #2a2620; border-radius: 2px; }
QSlider::add-page:vertical { background: #d6a46d; border-radius: 2px; }
QSlider::handle:vertical { width: 12px; height: 12px; background: #f0c18d; border-radius: 6px; margin: 0 -4px; }
QMenu { background: #14161a; border: 1px solid #4a392a; border-radius: 7px; padding: 6px; color: #efe9df; font-size: 10pt; }
QMenu::item { padding: 6px 18px; border-radius: 4px; color: #d5cec4; }
QMenu::item:selected { background: #3a291c; color: #f0c18d; }
QMenu::item:disabled { color: #6e675f; }
QMenu::separator { height: 1px; background: #2a2620; margin: 5px 10px; }
QToolTip { background: #14161a; color: #efe9df; border: 1px solid #4a392a; padding: 4px 8px; }
QScrollBar:vertical { background: #0f1114; width: 10px; margin: 0; }
QScrollBar::handle:vertical { background: #2a2620; border-radius: 5px; min-height: 24px; margin: 2px; }
QScrollBar::handle:vertical:hover { background: #6a5238; }
QScrollBar:horizontal { background: transparent; height: 10px; margin: 0; }
QScrollBar::handle:horizontal { background: #3a3229; border-radius: 4px; min-width: 36px; margin: 2px; }
QScrollBar::handle:horizontal:hover { background: #6a5238; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; border: none; background: none; }
QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }
)css";

}  // namespace

// Between rules of equal weight the later one wins, so their order matters. QPushButton:disabled
// and QPushButton[kind="primary"] weigh the same, and the disabled rule has to stay below the kind
// rules, or a disabled primary button would keep its bright text and border. In the same way
// :checked follows :hover, so a plain checked button keeps its checked border under the pointer.
// An object name outweighs both. Qt does not reliably reapply the rules when a dynamic property
// changes on a styled widget; the code that changes it may have to repolish the widget.
QString applicationStyleSheet()
{
    return QString::fromUtf16(kStyleSheet);
}

}  // namespace CorvelaneVideo
