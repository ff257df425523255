#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

#include "models/perfil_fiscal_ibscbs_model.h"
#include "models/produto_model.h"
#include "services/fiscal/fiscal_ibs_cbs_resolver_service.h"

class AppButton;
class AppCurrencyField;
class AppDropdown;
class AppFormFooter;
class AppRadio;
class AppSwitch;
class AppTextField;
class CustomDateField;
class QLabel;
class QStackedWidget;
class QVBoxLayout;
class AppFlowLayout;

// "Nova/Editar Regra Fiscal": one IBS/CBS profile with the NCM rules that bind codes to it,
// its conditions and tax tabs, and a simulator of how a product resolves with what is stored.
// Editing starts from the stored profile and writes back only what the form shows.
class RegraFiscalFormScreen : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(RegraFiscalFormScreen)

 public:
  // What the form holds; texts as typed.
  struct Formulario {
    QString situacao = QStringLiteral("Ativa");
    QDate inicio{2026, 1, 1};
    std::optional<QDate> fim;
    QString tipo = QStringLiteral("Mercadorias (Produtos)");
    QString operacao = QStringLiteral("Venda");
    QString aplicarEm = QStringLiteral("NCM");
    QStringList ncms{QStringLiteral("0401.20.10"), QStringLiteral("0401.10.10")};
    QString destino = QStringLiteral("Qualquer UF");
    QString tipoCliente = QStringLiteral("Qualquer");
    QString consumidorFinal = QStringLiteral("Qualquer");
    QString contribuinte = QStringLiteral("Qualquer");
    QString filial = QStringLiteral("Todas");
    QString canal = QStringLiteral("Qualquer");
    QString cst = QStringLiteral("200 - Redução de alíquota");
    QString cclass = QStringLiteral("200001 - Cesta básica - redução 60%");
    bool creditoPresumido = false;
    QString codigoCredito = QStringLiteral("Selecione...");
    int abaTributo = 3;
  };

  RegraFiscalFormScreen(std::optional<QString> perfilId, std::optional<PerfilFiscalIbsCbsModel> perfil,
                        std::function<void()> onFechar, QWidget* parent = nullptr);

  // The form as a full page over the window of `contexto`; `aoFechar` receives true when
  // the form closed itself (save, delete, back, cancel, Esc).
  static void abrir(QWidget* contexto, const std::optional<QString>& perfilId = std::nullopt,
                    const std::optional<PerfilFiscalIbsCbsModel>& perfil = std::nullopt,
                    std::function<void(bool)> aoFechar = {});

  bool modoEdicao() const { return perfilId_.has_value(); }
  bool carregando() const { return carregando_; }
  bool salvando() const { return salvando_; }
  bool simuladorAberto() const { return simuladorAberto_; }
  const Formulario& formulario() const { return form_; }
  const QList<ProdutoModel>& produtos() const { return produtos_; }
  const std::optional<ResultadoResolucaoIbsCbs>& resultado() const { return resultado_; }
  // The text field by name: nome, prioridade, descricao, ncm, reducaoIbs, reducaoCbs,
  // percentualCredito, valorBase.
  AppTextField* campo(const QString& nome) const;
  AppFormFooter* rodape() const { return rodape_; }

  void adicionarNcm(const QString& texto);
  void removerNcm(const QString& ncm);
  void selecionarCst(const QString& opcao);
  void selecionarAplicarEm(const QString& opcao);
  void selecionarTipo(const QString& opcao);
  void selecionarSituacao(const QString& opcao);
  void definirCreditoPresumido(bool ativo, const QString& codigo = {});
  void selecionarProdutoTeste(const QString& produtoId);
  void selecionarAba(int indice);
  void alternarSimulador();
  void executarSimulacao();
  void salvarRegra();
  void excluirRegra();
  void abrirLookupNcm();
  void fecharOuVoltar();

  // "22021000" -> "2202.10.00"; other counts of 4 or more digits as bare digits; else empty.
  static QString normalizarNcm(const QString& texto);
  // "9,90" -> 990; text that does not read -> 10000.
  static qint64 baseEmCentavos(const QString& texto);
  // "12,5" -> 12.5; none when it does not read.
  static std::optional<double> lerNumero(const QString& texto);

 signals:
  void carregado();
  void salvamentoTerminado(bool ok);
  void exclusaoTerminada(bool ok);
  void simulacaoTerminada();
  void lookupNcmAberto(QWidget* dialogo);

 private:
  void carregarDados();
  void montar();
  QWidget* secaoDados();
  QWidget* secaoAplicacao();
  QWidget* secaoCondicoes();
  QWidget* secaoTributacao();
  QWidget* secaoSimulador();
  void atualizarChips();
  void atualizarAbas();
  void atualizarSimulador();
  void atualizarCredito();
  PerfilFiscalIbsCbsModel montarPerfil() const;

  std::optional<QString> perfilId_;
  std::optional<PerfilFiscalIbsCbsModel> perfil_;  // as stored, the base of an edit
  std::function<void()> onFechar_;
  Formulario form_;
  bool carregando_ = true;
  bool salvando_ = false;
  bool simuladorAberto_ = false;
  bool tipoAlterado_ = false;
  QString reducaoIbsCarregada_;
  QString reducaoCbsCarregada_;
  QStringList opcoesCst_;
  QStringList opcoesCclass_;
  QList<ProdutoModel> produtos_;
  std::optional<QString> produtoTesteId_;
  std::optional<ResultadoResolucaoIbsCbs> resultado_;
  int simulacoes_ = 0;  // a result answered after a newer request started is dropped

  QStackedWidget* paginas_ = nullptr;
  QList<QPair<QString, AppTextField*>> campos_;
  AppFormFooter* rodape_ = nullptr;
  AppDropdown* cstDropdown_ = nullptr;
  AppDropdown* codigoCredito_ = nullptr;
  AppSwitch* switchCredito_ = nullptr;
  QList<AppRadio*> radiosTipo_;
  QList<AppRadio*> radiosAplicar_;
  QWidget* caixaNcm_ = nullptr;
  QWidget* chips_ = nullptr;
  AppFlowLayout* chipsLayout_ = nullptr;
  QList<AppButton*> abas_;
  QStackedWidget* conteudoAba_ = nullptr;
  AppButton* botaoSimulador_ = nullptr;
  QWidget* corpoSimulador_ = nullptr;
  QWidget* painelResultado_ = nullptr;
  QList<QLabel*> linhasResultado_;
  AppDropdown* produtoTeste_ = nullptr;
};
