#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

class QLineEdit;
class QWidget;

// Focus moves and scrolling used by fields, buttons and tables.
namespace AppKeyboardNavigation {

// After the current event, when the widget is still shown, scrolls every scroll area that
// holds it so the widget is visible, placing it at 30 % of the visible height.
void ensureVisible(QWidget* widget);

// A field made of parts (its line and the buttons inside its box, a search, an eye) carries this
// dynamic property (true): Enter leaves it for the next control past its own buttons.
inline constexpr const char* kCampoCompostoProperty = "appCampoComposto";

// Moves the keyboard focus to the next / previous focusable control of the widget's window
// (the next one past the buttons of the field `from` belongs to: what Enter moves to).
// Answers the widget that received the focus, or nullptr.
QWidget* nextFocus(QWidget* from);
QWidget* previousFocus(QWidget* from);

// The next focusable control after `from` in its window's order, without moving focus.
QWidget* findFocusable(QWidget* from, bool forward);
// The control Enter moves to from `from`: the next focusable one that is not a part of the same
// field (kCampoCompostoProperty), without moving focus.
QWidget* findNextPastField(QWidget* from);

// A list whose own keys walk its rows (a scroll area of cards, a painted table) carries this
// dynamic property (true): Tab stops on it, where a body that scrolls is passed for the controls
// it holds.
inline constexpr const char* kListaDoTecladoProperty = "appListaDoTeclado";

// A page that is a form of its own (one opened over its list, a form built by its screen)
// carries this dynamic property (true): Enter stays within it, and from its last field goes to its
// save (its primary button), past "Cancelar" or "Excluir" laid before it. A form or dialog whose
// Tab follows its layout (kTabPeloLayoutProperty) is one too.
inline constexpr const char* kFormularioProperty = "appFormulario";

// A form or dialog whose Tab follows its layout carries this dynamic property (true).
inline constexpr const char* kTabPeloLayoutProperty = "appTabPeloLayout";
// Puts the focus chain under `scope` in the order its layouts place the controls (top to
// bottom, left to right as built): a part built again after a load (a row of drop-downs, a
// card) keeps its place instead of going to the end of the chain.
void orderFocusByLayout(QWidget* scope);
// orderFocusByLayout over the nearest scope above `w` that carries kTabPeloLayoutProperty.
void orderFocusAround(QWidget* w);

// A screen built again after a choice keeps the keyboard's place: focusRank answers the rank
// of `focus` (the focused control when none is given) among the shown controls under `scope`
// in layout order (-1 when it is elsewhere); focusAtRank, once the rebuilt controls are shown,
// gives the focus to the control of that rank (and scrolls it into view when asked).
int focusRank(QWidget* scope, QWidget* focus = nullptr);
void focusAtRank(QWidget* scope, int rank, bool scroll = true);
// Once the controls under `scope` are placed again, moves the focus on (as Enter does) from the
// control of that rank: a picker whose choice was made is left for what follows it.
void focusPastRank(QWidget* scope, int rank);

// A dialog whose Enter runs its main action carries this dynamic property (true).
inline constexpr const char* kEnterConfirmaProperty = "appEnterConfirma";
// Whether Enter in `field` confirms its dialog instead of moving on: the dialog runs a main
// action on Enter and no field follows this one (the next control is a button).
bool enterConfirmsDialog(QWidget* field);
// A plain line whose Enter runs its dialog's act (a confirmation, a save): Enter there moves on
// to the fields after it and runs `confirmar` only from the last one (the act's button is the
// other way). The key is taken before the line's own returnPressed.
void enterConfirmaNoFim(QLineEdit* campo, std::function<void()> confirmar);
// Whether no field follows `field` in its window: the next control is a button, or the way
// back to the top.
bool isLastField(QWidget* field);

// A field of a kit control that asked to take the focus when first shown carries this dynamic
// property (true); the form or dialog that opens then starts there.
inline constexpr const char* kAutofocusProperty = "appAutofocus";
// A read-only line edit filled by a picker that Enter or Space opens: a form may open on it.
inline constexpr const char* kAbreSeletorProperty = "appAbreSeletor";
// A picker's box that always shows a value (a time, a period) carries this dynamic property (true)
// besides kAbreSeletorProperty: Enter's walk stops on it and its Enter moves on, as a drop-down's
// does, keeping what it shows; Space, Down and F4 (and, on a time, a digit) open its picker.
inline constexpr const char* kSeletorComValorProperty = "appSeletorComValor";
// A control the user types a value into: an editable text, number, date or a drop-down.
bool isField(const QWidget* w);
// A kit control that holds a choice flipped where it stands (a switch, a radio) carries this
// dynamic property (true).
inline constexpr const char* kEscolhaProperty = "appEscolha";
// A control a click acts on that is no button (a clickable card or row) carries this dynamic
// property (true): Enter's walk passes it as it passes a button, and Enter or Space on it act.
inline constexpr const char* kAcionavelProperty = "appAcionavel";
// Whether a click acts on `w`: a button of any kind, or a control marked kAcionavelProperty.
bool actsOnClick(const QWidget* w);
// Whether `w` holds a choice that a key flips (a switch, a radio, a box to tick, a mode card, a
// chip, a slider): Enter's walk through a form passes it, Tab and the mouse reach it, and there Enter or
// Space flips it.
bool holdsChoice(const QWidget* w);
// What a focusable control is to the keys, decided once by what it is (not by the screen):
// - campo: a field to type into (a line, a number, a date, a text, a drop-down): Enter moves on,
//   and from the last of a form goes to its save;
// - seletor: a picker's box or button (kAbreSeletorProperty, a chip opening a menu): a stop of
//   the walk, opened by Enter, Space or the keys it names;
// - escolha: a choice (a switch, a radio, a box to tick, a card, a chip, a tile, a slider): passed
//   by the walk; reached by Tab or a click, Enter or Space chooses it, a chosen option keeping its
//   value; a slider's arrows set its value and its Enter moves on;
// - acao: whatever a click acts on (a button of any kind, a clickable card or row): passed by the
//   walk, acting on Enter and Space;
// - lista: a list or table whose keys walk its rows, and the tabs of a tab bar;
// - leitura: a text shown read-only, or a body that scrolls: passed by the walk;
// - tela: a screen (a page of the window's stack) holding the keys for its shortcuts;
// - nenhum: a focusable control of no decided kind, whose Enter would fall to the toolkit.
enum class TipoDeControle { campo, seletor, escolha, acao, lista, leitura, tela, nenhum };
TipoDeControle tipoDoControle(const QWidget* w);

// Where a form or dialog opens: its field marked autofocus, else its first field in focus
// order, shown and enabled; nullptr when it has none.
QWidget* openingField(QWidget* scope);
// Gives `scope`'s opening field the focus (as its window's focus widget when the window is not
// active yet, so the first key typed lands there) unless a field inside already has it.
// Answers the focused field, or nullptr when the scope has no field. From then on, in a form
// that is no dialog, an Enter on a field that the field itself left unused moves on.
QWidget* focusOpeningField(QWidget* scope);

// Where a dialog or page opens when nothing better holds the keys: its opening field, else the
// control inside that already has them, else its main act (a primary kit button), else its first
// control (its close button); never a body to read or the card itself, where Tab starts nowhere.
// Answers the control given the keys, or nullptr when `scope` has none.
QWidget* focusOnOpening(QWidget* scope);

// Where the keys were in `janela`: the focused control, its parents, and its place among the
// controls of the screen (the page of a stack) holding it, to give them back after a window or
// a page laid over it closes, even when what held them was built again meanwhile.
struct LugarDoFoco {
  QPointer<QWidget> janela;
  QList<QPointer<QWidget>> cadeia;  // the control, then its parents up to the window
  QPointer<QWidget> tela;
  int lugar = -1;
};
LugarDoFoco lugarDoFoco(QWidget* janela);
// The keys back at `lugar`: the control itself when it is still shown, else the control at its
// place in its screen, else the nearest parent still shown that takes them or holds a field.
// Nothing when a window opened over it meanwhile holds them.
void devolverFoco(const LugarDoFoco& lugar);
// The control now at `lugar`'s place in its screen (still shown, able to take the keys), or nullptr.
QWidget* controleNoLugar(const LugarDoFoco& lugar);
// A screen that reads its data again once the window over it closed has nothing at `lugar`'s place
// while it loads, and the keys fall outside it (the side menu): the control at that place takes
// them once the screen is built again, unless the user moved them or a window opened meanwhile.
void devolverDepoisDaCarga(const LugarDoFoco& lugar);

}  // namespace AppKeyboardNavigation
