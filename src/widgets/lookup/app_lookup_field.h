#pragma once

#include <QAbstractListModel>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "core/widgets/app_overlay_dialog.h"
#include "models/catalogo_item_model.h"
#include "widgets/lookup/app_lookup_source.h"

class QLabel;
class QLineEdit;
class QListView;
class QToolButton;
class AppSpinner;
class AppEmptyState;
class AppLookupModal;

// A form control choosing one entry of a reference code table: shows "code — description"
// in a box that cannot be typed into; a click opens the searchable, paged modal.
class AppLookupField : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(AppLookupField)

 public:
  struct Options {
    QString label;
    bool isRequired = false;
    std::optional<CatalogoItemModel> value;
    QString displayText;
    std::function<void(std::optional<CatalogoItemModel>)> onChanged;
    std::shared_ptr<AppLookupSource> source;
    QString modalTitle;
    QString searchHint;
    std::function<void()> onClear;
  };

  explicit AppLookupField(Options options, QWidget* parent = nullptr);

  // The screen's new value after an onChanged.
  void setValue(std::optional<CatalogoItemModel> value, const QString& displayText = {});
  QString shownText() const;
  bool hasValue() const;
  QToolButton* clearButton() const { return clear_; }
  QWidget* box() const { return box_; }

  AppLookupModal* abrirModalBusca();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void refresh();
  Options options_;
  QWidget* box_;
  QLabel* text_;
  QToolButton* clear_;
};

// The entries loaded so far, one row each.
class AppLookupListModel : public QAbstractListModel {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(AppLookupListModel)

 public:
  using QAbstractListModel::QAbstractListModel;
  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  const QList<CatalogoItemModel>& itens() const { return itens_; }
  void clear();
  void append(const QList<CatalogoItemModel>& more);

 private:
  QList<CatalogoItemModel> itens_;
};

// The large search dialog of a lookup field: a search box with a 250 ms quiet, a list
// loaded 50 entries at a time as it is scrolled, and a keyboard cursor.
class AppLookupModal : public AppOverlayDialog {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(AppLookupModal)

 public:
  static constexpr int kLimite = 50;
  static constexpr int kRowHeight = 52;
  static constexpr int kDebounceMs = 250;

  AppLookupModal(QWidget* context, const QString& title, const QString& searchHint,
                 std::shared_ptr<AppLookupSource> source, std::optional<CatalogoItemModel> current,
                 std::function<void(const CatalogoItemModel&)> onSelect);

  // The help line and the code column heading for a modal title.
  static QString helpLineFor(const QString& title);
  static QString codeHeadingFor(const QString& title);

  const QList<CatalogoItemModel>& itens() const;
  bool carregando() const { return carregando_; }
  bool temMais() const { return temMais_; }
  int carregados() const { return carregados_; }
  // The row Enter chooses (-1: none, until a search is typed or the arrows move).
  int indiceSelecionado() const { return indice_; }
  // Whether Enter closed it with nothing typed and no row marked: nothing chosen.
  bool saiuSemEscolha() const { return semEscolha_; }
  std::optional<CatalogoItemModel> current() const { return current_; }
  QLineEdit* searchInput() const { return search_; }
  QListView* list() const { return list_; }
  QString footerText() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void carregarItens(bool fromStart);
  void onSearchChanged();
  void onScroll(int value);
  bool handleKey(QKeyEvent* key);
  // Whether `item` is the entry the field holds (by id, else by code).
  bool mesmaEntrada(const CatalogoItemModel& item) const;
  void moverSelecao(int step);
  void garantirItemVisivel(int index);
  void select(int index);
  void refresh();

  std::shared_ptr<AppLookupSource> source_;
  std::optional<CatalogoItemModel> current_;
  std::function<void(const CatalogoItemModel&)> onSelect_;
  AppLookupListModel* model_ = nullptr;
  // events reach the filter while the modal is still being built
  QLineEdit* search_ = nullptr;
  QToolButton* searchClear_ = nullptr;
  QListView* list_ = nullptr;
  QWidget* listPage_ = nullptr;
  AppEmptyState* empty_ = nullptr;
  AppSpinner* spinner_ = nullptr;
  QLabel* count_ = nullptr;
  QTimer debounce_;
  bool carregando_ = false;
  bool temMais_ = true;
  bool reloadPending_ = false;
  int carregados_ = 0;
  int indice_ = -1;
  bool semEscolha_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

  friend class AppLookupRowDelegate;
};
