#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "core/widgets/app_overlay_dialog.h"
#include "models/pagamento_integracao_log_model.h"
#include "models/pagamento_integracao_model.h"
#include "services/payments/pagamento_provedor_contexto.h"

class AppButton;
class AppTextField;
class Database;
class OutboxPort;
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

// A card-machine provider's settings dialog: the head with its "active" switch, the help box,
// the environment, the test of the credentials (on a worker, nothing stored but its log row)
// with its result, and the save that reads the record back before it says so. Each provider
// places its fields and switches between `abrirCorpo` and `fecharCorpo`.
class ProvedorPagamentoDialog : public AppOverlayDialog {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(ProvedorPagamentoDialog)

 public:
  struct Opcoes {
    std::optional<PagamentoIntegracaoModel> atual;
    std::function<void(const PagamentoIntegracaoModel&)> aoSalvar;
    std::shared_ptr<Database> database;  // empty: the process-wide one
    OutboxPort* outbox = nullptr;        // empty: the synchronisation's
  };
  ~ProvedorPagamentoDialog() override;

  void testarConexao();
  void salvar();

  const std::optional<QString>& mensagem() const { return mensagem_; }
  bool sucesso() const { return sucesso_; }
  bool testando() const { return testando_; }
  // What the methods switches make of `formasHabilitadas`.
  virtual QStringList formas() const = 0;

 protected:
  // The provider's texts and colours.
  struct Provedor {
    PaymentProviderType tipo;
    QString nome;     // in the connection errors: "Mercado Pago"
    QString prefixo;  // of the widgets' names: "mp"
    QString subtitulo;
    QString fundoAjuda, textoAjuda, site;
    QString subtituloDados;  // under "DADOS DA INTEGRAÇÃO"
    QString semChave;        // a test without the key
    QString erroSalvar, salvo;
  };
  ProvedorPagamentoDialog(QWidget* contexto, Opcoes opcoes, Provedor provedor, const QString& nomeObjeto);

  // The head, the help box, the section's title, the test's result with its "Como obter
  // credenciais?" and the environment; the provider's fields follow in `corpo()`.
  void abrirCorpo();
  // "Como obter?" over the next field: the guide at `passo`.
  void guia(const QString& texto, int passo, const char* nome);
  void notaSeguranca(const QString& texto);
  // The end of the scrolled body and the footer (test, cancel, save).
  void fecharCorpo();
  QWidget* corpo() const { return corpo_; }
  QVBoxLayout* secoes() const { return secoes_; }

  // The record of the fields over the current one (or a new one for `empresa`).
  virtual PagamentoIntegracaoModel montar(const QString& empresa) const = 0;
  // What only the save writes, beyond `montar`, the switch and the methods.
  virtual void completar(PagamentoIntegracaoModel&) const {}
  // The secret a test needs.
  virtual QString chave() const = 0;
  // The test on a worker; it ends with `concluirTeste`.
  virtual void testar(const PagamentoProvedorContexto& ctx, const PagamentoIntegracaoModel& m) = 0;
  void concluirTeste(bool ok, const QString& mensagem);
  QString erroDeConexao(const std::optional<PagamentoIntegracaoLogModel>& log) const;
  QString empresaId() const;

  Opcoes op_;
  bool ativo_ = true;
  QString ambiente_ = QStringLiteral("PRODUCAO");

 private:
  void atualizar();

  Provedor p_;
  bool testando_ = false, salvando_ = false;
  std::optional<QString> mensagem_;
  bool sucesso_ = false;
  QVBoxLayout* raiz_ = nullptr;
  QWidget* rolagem_ = nullptr;
  QWidget* corpo_ = nullptr;
  QVBoxLayout* secoes_ = nullptr;
  QLabel* resultado_ = nullptr;
  AppButton* testar_ = nullptr;
  AppButton* salvar_ = nullptr;
  AppButton* comoObter_ = nullptr;  // after a failed test: the guide at the credentials step
};
