#pragma once

#include <QWidget>

#include <functional>

class InstallerService;
class QKeyEvent;
class QLabel;
class QPushButton;
class QStackedLayout;
class QVariantAnimation;
class QVBoxLayout;

// The installer's one screen: welcome, progress and completion, with the stage list on
// the left. It only shows the installer service's reports and starts its operations.
class BalcoraInstallerScreen : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(BalcoraInstallerScreen)

 public:
  struct Dependencias {
    InstallerService* servico = nullptr;  // default: the process-wide one
    std::function<void(int)> encerrar;    // default: ends the process
    std::function<void()> minimizar;      // default: minimises the window
  };
  explicit BalcoraInstallerScreen(Dependencias deps, QWidget* parent = nullptr);
  ~BalcoraInstallerScreen() override;

  int etapaTela() const;

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QPushButton* botaoPrincipal() const;
  void redesenhar();
  void iniciar();
  QWidget* montarBarraLateral();
  QWidget* paginaBoasVindas();
  QWidget* paginaProgresso();
  QWidget* paginaConclusao();

  Dependencias deps_;
  InstallerService* servico_;
  bool abrirAoConcluir_ = true;
  bool mostrarDetalhes_ = false;
  QVariantAnimation* pulse_ = nullptr;
  QVBoxLayout* lateral_ = nullptr;
  QVBoxLayout* pagina_ = nullptr;
};
