#pragma once

#include <QHash>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <type_traits>

#include "services/empresa/receita_ws_service.h"
#include "services/policy/operation_policy.h"
#include "widgets/cidade_estado_picker.h"
#include "widgets/form/app_preenchimento_consulta.h"
#include "widgets/form/app_text_field.h"
#include "widgets/page/app_page_header.h"

class AppFormFooter;
class AppTextArea;
class QVBoxLayout;

// What a party form (customer, supplier) holds between rebuilds beside its own fields.
struct DadosParte {
  QString doc, email, tel, cep, rua, num, comp, bairro, obs;
  QString estadoSigla;  // a new party's: the form's default place
  QString cidadeNome;
  std::optional<qint64> municipioId;
  std::optional<qint64> estadoId;
  bool ativo = true;
};

// What a party form's save takes from its state: for a new party every field, for a stored one
// only what the user changed from what the form showed at its load. A field left as shown (a
// masked document, one telephone field for two columns) keeps the stored value, so the save
// never counts it as this terminal's edit against another terminal's.
template <class Estado>
class MudancasParte {
 public:
  // `carregado` null: a new party
  MudancasParte(const Estado& agora, const Estado* carregado) : agora_(agora), carregado_(carregado) {}

  template <class T, class C>
  bool mudou(T C::*campo) const {
    static_assert(std::is_base_of_v<C, Estado>);
    return !carregado_ || agora_.*campo != carregado_->*campo;
  }
  // An optional text column: trimmed, none when empty.
  template <class C>
  void texto(QString C::*campo, std::optional<QString>& destino) const {
    if (mudou(campo)) destino = ouNada(agora_.*campo);
  }
  // The place is one choice: its four parts change together.
  bool lugarMudou() const {
    return mudou(&DadosParte::estadoSigla) || mudou(&DadosParte::cidadeNome) || mudou(&DadosParte::municipioId) ||
           mudou(&DadosParte::estadoId);
  }
  static std::optional<QString> ouNada(const QString& t) {
    const QString v = t.trimmed();
    return v.isEmpty() ? std::nullopt : std::optional<QString>(v);
  }

 private:
  const Estado& agora_;
  const Estado* carregado_;
};

// The look-ups a party form calls; absent entries are the process-wide services.
struct ConsultasParte {
  std::function<QString()> cepBaseUrl;
  std::function<int()> cepTimeout;  // absent: the service's default seconds
  std::function<ReceitaWsEmpresa(const QString& cnpj)> consultarCnpj;
  BuscaCidades buscaCidades;
};

// The texts of the refusal that offers an inactivation instead of a deletion.
struct RecusaExclusao {
  QString titulo;     // "Cliente possui movimentações"
  QString principal;  // "... Utilize Inativar."
  QString rotuloInativar;
  QString nomeBotao;  // empty: unnamed
  QString nomeDialogo;
  // a dependency: one line of the link glyph and its text; else an icon beside a named label
  bool dependenciaEmLinha = true;
  bool iconeAviso = true;         // the warning icon beside the texts
  bool mensagemPrimeiro = false;  // the decision's message before its reason
  QString nomeLista = QStringLiteral("listaMotivos");
};

// The footer of a record's form under its page: cancel, save and, for a stored record, delete.
struct RodapeCadastro {
  bool novo = true;
  bool editavel = true;  // false: close only
  QString rotuloCadastrar, rotuloExcluir;
  bool salvando = false;
  std::function<void()> cancelar, salvar, excluir;
};

// The party block: the document with its public CNPJ look-up, the address with the postal-code
// look-up and the city/state pair, the contacts, status and notes, the footer and the page
// rebuilt from the held state. A look-up that fails leaves what was typed and never blocks
// the save. Each form places the pieces among its own fields.
class CadastroParteForm : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(CadastroParteForm)

 public:
  ~CadastroParteForm() override;

  bool buscandoCep() const { return buscandoCep_; }
  bool buscandoCnpj() const { return buscandoCnpj_; }
  bool salvando() const { return salvando_; }
  // Named fields for tests and shortcuts.
  AppTextField* campo(const QString& nome) const { return campos_.value(nome); }
  CidadeEstadoRow* cidadeEstado() const { return cidadeEstado_; }
  AppFormFooter* rodape() const { return rodape_; }

  // The 8 CEP digits: fills street, district, state and city from the service.
  void buscarCep(const QString& digitos);

 protected:
  CadastroParteForm(ConsultasParte consultas, QString nomePrefixo, QWidget* parent);

  virtual DadosParte& dados() = 0;
  // Builds from the state; callers collect what was typed first.
  virtual void construir() = 0;
  virtual void coletar();
  virtual void voltar() = 0;

  // Clears the fields and drops the old page before a rebuild.
  void recomecar();
  AppTextField* texto(const char* chave, AppTextField::Options o);
  void lerCampo(const char* chave, QString& destino) const;
  // The look-up's magnifier on `campo`, or `nota` while it runs.
  static void comLupa(AppTextField* campo, bool buscando, const QString& dica, const QString& nome,
                      std::function<void()> buscar, const QString& nota = {});
  AppTextField* campoCep();
  // `aoLimparCidade` and `aoEscolher` run after the state took the change.
  CidadeEstadoRow* linhaCidade(std::function<void()> aoLimparCidade = {},
                               std::function<void(const CidadeModel&)> aoEscolher = {});
  struct DicasEndereco {
    QString rua, num, bairro, comp;
  };
  // CEP, city and state (with linhaCidade's hooks), street and number, district and
  // complement, then the rows `extras` makes.
  QWidget* colunaEndereco(const DicasEndereco& dicas, std::function<QList<QWidget*>()> extras = {},
                          std::function<void()> aoLimparCidade = {},
                          std::function<void(const CidadeModel&)> aoEscolher = {});
  AppTextField::Options opcoesTelefone(const QString& rotulo) const;
  AppTextField::Options opcoesEmail(const QString& rotulo, const QString& dica) const;
  QWidget* secaoStatus(const QString& titulo, const QString& rotulo, const QString& ativo, const QString& inativo,
                       const QString& nome);
  QWidget* secaoObservacoes(const QString& dica, const QString& detalhe);
  // The footer and the page; `r`'s cancel is the form's back.
  void montarPagina(const AppPageHeader::Options& h, const QList<QWidget*>& secoes, RodapeCadastro r);

  // The CNPJ look-up of `doc` (already its canonical characters): `aplicar` takes the names,
  // the block the document, contacts and address; a failure keeps what was typed.
  void consultarCnpj(const QString& doc, const QString& erroPrefixo, const QString& sucesso,
                     std::function<void(const ReceitaWsEmpresa&)> aplicar);
  // The save through `gravar` with the footer busy meanwhile.
  bool gravando(const std::function<bool()>& gravar);
  // A look-up's value for the state's `destino` under `chave`, unless the user typed there.
  bool preencherDaConsulta(const QString& chave, QString& destino, const QString& valor) {
    return postos_.preencher(chave, destino, valor);
  }
  // A look-up's rebuild: the field being typed in keeps the focus and its cursor, so nothing
  // typed after the answer is lost.
  void reconstruirMantendoFoco();

  ConsultasParte consultas_;
  QString nomePrefixo_;  // the fields' object names: prefix + key; empty: unnamed
  bool buscandoCep_ = false;
  bool buscandoCnpj_ = false;
  bool salvando_ = false;
  QVBoxLayout* raiz_ = nullptr;
  QPointer<QWidget> pagina_;
  CidadeEstadoRow* cidadeEstado_ = nullptr;
  AppFormFooter* rodape_ = nullptr;
  AppTextArea* obs_ = nullptr;
  QHash<QString, AppTextField*> campos_;
  AppPreenchimentoConsulta::Memoria postos_;
};

namespace BlocoParte {

// Fields side by side by weight, top-aligned; fields under one another.
QWidget* linha(const QList<QPair<QWidget*, int>>& itens);
QWidget* coluna(const QList<QWidget*>& itens);
AppTextField::Options opcoes(const QString& valor, const QString& rotulo, const QString& dica);

// The refusal of a deletion with the decision's reasons, offering the inactivation instead.
void recusarComInativacao(QWidget* janela, const OperationPolicyDecision& d, const RecusaExclusao& textos,
                          std::function<void()> inativar);
// The page of `secoes` under its header and footer, added to `raiz` of `dono`; the footer is
// returned, the page in `pagina`.
AppFormFooter* montarPagina(QWidget* dono, QVBoxLayout* raiz, const AppPageHeader::Options& h,
                            const QList<QWidget*>& secoes, const RodapeCadastro& r, QPointer<QWidget>& pagina);

}  // namespace BlocoParte
