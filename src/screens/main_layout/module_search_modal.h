#pragma once

#include "core/widgets/app_overlay_dialog.h"

#include <QList>
#include <QString>

#include <functional>

class AppSearchField;
class QGridLayout;
class QLabel;
class QScrollArea;

// The module access modal (Ctrl+K): featured entries, or a search over every item and
// child of the registry by title and description. Choosing closes it, then hands the id
// to the caller, which navigates (and checks the right) itself.
class ModuleSearchModal : public AppOverlayDialog {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(ModuleSearchModal)

 public:
  struct Entrada {
    QString id;
    QString titulo;
    QString descricao;
    QString icone;
  };

  ModuleSearchModal(QWidget* context, std::function<void(const QString&)> onSelecionar);
  static ModuleSearchModal* open(QWidget* context, std::function<void(const QString&)> onSelecionar);

  static const QList<Entrada>& destaques();
  // The list for a search text (lower-cased, trimmed, plain substring; no ranking).
  static QList<Entrada> filtrar(const QString& texto);

  const QList<Entrada>& lista() const { return lista_; }
  int destacado() const { return destacado_; }
  AppSearchField* campo() const { return campo_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void atualizar(const QString& texto);
  void redesenhar();
  void mover(int delta);
  void selecionar(const QString& id);

  std::function<void(const QString&)> onSelecionar_;
  AppSearchField* campo_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  QWidget* grade_ = nullptr;
  QLabel* vazio_ = nullptr;
  QList<Entrada> lista_;
  int destacado_ = 0;
};
