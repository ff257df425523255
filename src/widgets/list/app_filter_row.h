#pragma once

#include <QFrame>
#include <QLayout>
#include <QList>
#include <QVariant>

#include <functional>
#include <optional>

class QComboBox;
class QLabel;

// One entry of a filter drop-down. An invalid QVariant is "no value".
struct AppFilterEntry {
  QVariant value;
  QString label;
};

// Reads a filter value back as T; nullopt for "no value" or a value of another type.
template <typename T>
std::optional<T> filterValueAs(const QVariant& value) {
  if (!value.isValid() || !value.canConvert<T>()) return std::nullopt;
  return value.value<T>();
}

// A compact white drop-down for filter rows and filter bars. It shows `hint` while no
// entry matches `value`; the screen puts its own "all records" entry into `items`.
class AppFilterDropdown : public QFrame {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(AppFilterDropdown)

 public:
  struct Options {
    QVariant value;
    QList<AppFilterEntry> items;
    std::function<void(const QVariant&)> onChanged;
    QString hint;
  };

  explicit AppFilterDropdown(Options options, QWidget* parent = nullptr);

  // The screen's rebuild: new value (and entries) without reporting back.
  void setValue(const QVariant& value);
  void setItems(const QList<AppFilterEntry>& items);
  QVariant value() const { return options_.value; }
  // What the closed box shows: the chosen entry's label, or the hint.
  QString displayText() const;
  bool showsHint() const;
  QComboBox* combo() const { return combo_; }
  // The entries as offered in the menu (FilterDropdown's own first entry included).
  QList<AppFilterEntry> entries() const;
  // Picks the menu entry at `index`, as a click on it would.
  void choose(int index);

 protected:
  struct Look {
    int height = 40;
    int radius = 8;
    QString family;  // empty: the application font
    bool leadingNoneEntry = false;
  };
  AppFilterDropdown(Options options, Look look, QWidget* parent);

 private:
  void rebuild();
  Options options_;
  Look look_;
  QComboBox* combo_ = nullptr;
};

// The drop-down of plain listings: its first entry (labelled with the hint) turns the
// filter off and reports no value.
class FilterDropdown : public AppFilterDropdown {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(FilterDropdown)

 public:
  explicit FilterDropdown(Options options, QWidget* parent = nullptr);
};

// How a child of a filter row takes the row's free width.
struct AppFilterRowItem {
  enum class Fit {
    natural,  // its own width
    fill,     // exactly its share of the free width (full width once wrapped)
    loose,    // up to its share (at most the full width once wrapped)
    spacer,   // an empty gap of `spacerWidth`; dropped once wrapped
  };
  AppFilterRowItem(QWidget* w) : widget(w) {}  // NOLINT(google-explicit-constructor): plain children
  static AppFilterRowItem fill(QWidget* w, int flex = 1) { return {w, Fit::fill, flex}; }
  static AppFilterRowItem loose(QWidget* w, int flex = 1) { return {w, Fit::loose, flex}; }
  static AppFilterRowItem spacer(int width) {
    AppFilterRowItem item(nullptr, Fit::spacer, 0);
    item.spacerWidth = width;
    return item;
  }

  QWidget* widget = nullptr;
  Fit fit = Fit::natural;
  int flex = 1;
  int spacerWidth = 0;

 private:
  AppFilterRowItem(QWidget* w, Fit f, int fl) : widget(w), fit(f), flex(fl) {}
};

class AppFilterRowLayout;

// Filter fields side by side; below `breakpoint` they wrap into lines 10 apart. Inside a
// horizontally scrolling parent the width counts as unbounded (1200), so one row.
class AppFilterRow : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(AppFilterRow)

 public:
  static constexpr int kUnbounded = 1200;
  static constexpr int kWrapGap = 10;

  explicit AppFilterRow(QList<AppFilterRowItem> children, int breakpoint = 900,
                        Qt::Alignment crossAxis = Qt::AlignVCenter, QWidget* parent = nullptr);

  // A parent that places the row among other items (a wrapping bar) tells it the width it
  // may take; 0 goes back to the row's own width.
  void setOfferedWidth(int width);
  // The width the wrap decision is made on.
  int availableWidth(int ownWidth) const;
  bool isWrapped() const;
  int breakpoint() const { return breakpoint_; }

 private:
  friend class AppFilterRowLayout;
  bool horizontallyUnbounded() const;
  AppFilterRowLayout* layout_;
  int breakpoint_;
  int offered_ = 0;
};
