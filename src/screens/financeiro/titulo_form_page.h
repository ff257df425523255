#pragma once

#include <QDateTime>
#include <QWidget>

#include <functional>
#include <optional>

#include "core/utils/uuid_util.h"
#include "models/titulo_financeiro_model.h"
#include "screens/financeiro/titulos_tela_comum.h"
#include "widgets/page/app_page_header.h"

class AppCurrencyField;
class AppDropdown;
class AppFormFooter;
class AppTextArea;
class AppTextField;

// The texts and defaults where the payable and the receivable forms differ.
struct TituloFormTextos {
  QString modulo;       // "Contas a Pagar": breadcrumb
  QString registro;     // "Conta a Pagar": the page title
  QString noRegistro;   // "conta a pagar": the messages
  bool despesa = true;  // the chart of accounts offers expense entries, else revenue ones
  QString rotuloDescricao, dicaDescricao;
  QString rotuloDocumento, dicaDocumento, prefixoDocumento;  // a new title's number: prefix + count
  QString rotuloValor;
  QString detalheClassificacao;
  QString rotuloObservacao, dicaObservacao, detalheObservacao;
  QString rotuloCadastrar, rotuloExcluir;
};

// What the payable and the receivable forms share: description, document, amount, dates,
// chart of accounts and money account, notes, the footer, the checks before saving, the
// save with its busy footer and the deletion. Each form places these and adds its own
// counterpart.
class TituloFormPage : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(TituloFormPage)

 public:
  AppTextField* campoDescricao() const { return descricao_; }
  AppTextField* campoDocumento() const { return documento_; }
  AppCurrencyField* campoValor() const { return valor_; }
  AppTextArea* campoObservacao() const { return observacao_; }
  AppDropdown* campoPlano() const { return plano_; }
  AppDropdown* campoLocal() const { return local_; }
  AppFormFooter* rodape() const { return rodape_; }
  std::optional<QString> planoContaId() const { return planoContaId_; }
  std::optional<QString> localContaId() const { return localContaId_; }
  QDateTime vencimento() const { return vencimento_; }
  void setVencimento(const QDateTime& d) { vencimento_ = d; }

  // The save: checks, builds the title and hands it over; answers whether it was saved.
  virtual bool salvar() = 0;
  virtual void excluir() = 0;

 protected:
  TituloFormPage(TitulosTelaDeps deps, std::function<void()> onFechar, QWidget* parent);

  // The defaults of `conta` (absent: a new title, due at `vencimentoNovo`).
  void iniciar(const TituloFinanceiroModel* conta, TituloFormTextos textos, const QDateTime& vencimentoNovo);
  AppPageHeader::Options cabecalho();
  AppTextField* novaDescricao();
  AppTextField* novoDocumento(int carregados);
  // The amount beside the due and issue dates.
  QWidget* linhaValores();
  QWidget* secaoClassificacao();
  QWidget* secaoObservacoes();
  void montarPagina(const AppPageHeader::Options& h, const QList<QWidget*>& secoes, bool podeExcluir);

  // The checks with their notices: a description, an amount above zero.
  bool descricaoPreenchida();
  bool valorPositivo();
  // The shared fields into `c`; a new title gets its id and pending status.
  template <class Conta>
  void preencher(Conta& c) const {
    if (!novo_) {
      c = static_cast<const Conta&>(*conta_);
    } else {
      c.id = UuidUtil::v7();
      c.status = QStringLiteral("PENDENTE");
      c.criadoEm = QDateTime::currentDateTime();
    }
    preencherComum(c);
  }
  // The save through `gravar` with the footer busy meanwhile.
  bool gravando(const std::function<bool()>& gravar);
  // The deletion's right and question; `apagar` runs once confirmed.
  void confirmarExclusao(const std::function<void(FinanceiroProvider& f, const QString& id)>& apagar);
  void fechar() {
    if (onFechar_) onFechar_();
  }

  TitulosTelaDeps deps_;
  std::function<void()> onFechar_;
  TituloFormTextos textos_;
  bool novo_ = true;
  bool salvando_ = false;
  QDateTime emissao_;
  QDateTime vencimento_;
  std::optional<QString> planoContaId_;
  std::optional<QString> localContaId_;
  AppTextField* descricao_ = nullptr;
  AppTextField* documento_ = nullptr;
  AppCurrencyField* valor_ = nullptr;
  AppTextArea* observacao_ = nullptr;
  AppDropdown* plano_ = nullptr;
  AppDropdown* local_ = nullptr;
  AppFormFooter* rodape_ = nullptr;

 private:
  void preencherComum(TituloFinanceiroModel& c) const;

  const TituloFinanceiroModel* conta_ = nullptr;
};
