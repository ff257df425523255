#pragma once

#include <QString>
#include <QWidget>

#include <functional>

class AppButton;
class AppTextField;
class QFrame;
class QLabel;
class QVBoxLayout;

// Pieces the card-machine providers' settings dialogs share.
namespace ProvedorDialogKit {

QLabel* rotulo(const QString& texto, const char* nome, QWidget* pai, bool quebra = true);
QLabel* titulo(const QString& texto, QWidget* pai);
// Title and description at the left, the switch with "Habilitado"/"Desabilitado" at the right.
QWidget* linhaSwitch(QWidget* pai, const char* nome, const QString& titulo, const QString& descricao, bool* valor);
// The dialog's head: "Editar Integração de Pagamento", the provider's line and the "Integração ativa" switch.
void cabecalho(QWidget* card, QVBoxLayout* raiz, const QString& subtitulo, bool* ativo, const char* nomeSwitch);
// "Precisa de ajuda para configurar?" in the provider's colour, with "Ver passo a passo" and its site.
QFrame* caixaAjuda(QWidget* pai, const QString& fundo, const QString& texto, const char* nomePassoAPasso,
                   std::function<void()> passoAPasso, std::function<void()> site);

// A saved secret opens locked and hidden: read-only until "Alterar", an eye shows it.
class CampoSegredo : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(CampoSegredo)

 public:
  CampoSegredo(const QString& rotulo, const QString& dica, const QString& valor, const QString& dicaMostrar,
               const QString& dicaOcultar, QWidget* pai);
  QString texto() const;
  AppTextField* campo() const { return campo_; }
  AppButton* alterar() const { return alterar_; }
  AppButton* olho() const { return olho_; }
  bool travado() const;

 private:
  void aplicar();
  AppTextField* campo_ = nullptr;
  AppButton* alterar_ = nullptr;
  AppButton* olho_ = nullptr;
  QString dicaMostrar_, dicaOcultar_;
  bool mostrar_ = false;
  bool destravado_ = false;
};

}  // namespace ProvedorDialogKit
