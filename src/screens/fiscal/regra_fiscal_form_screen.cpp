/*
 * Loads, edits, simulates, saves and deletes one fiscal rule: an IBS/CBS profile together with the
 * NCM codes bound to it. A background read fills form_ and perfil_, and only then does montar()
 * create the widgets, because their starting values come from that state. User choices go back
 * into form_ through the selecionar and definir methods, while free text stays in the fields and
 * is looked up by name through campo(). Saving gathers both into one profile on the UI thread,
 * then hands copies to a background task that checks access, writes, drops the resolver cache and
 * reads the row back. Background callbacks hold a QPointer to the form, since it may be closed
 * before they arrive.
 */
#include "screens/fiscal/regra_fiscal_form_screen.h"

#include <QBoxLayout>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QRegularExpression>
#include <QStackedWidget>

#include <cmath>

#include "core/app_exception.h"
#include "core/icons/material_icons.h"
#include "core/utils/log.h"
#include "core/utils/mask_utils.h"
#include "core/utils/run_in_background.h"
#include "core/utils/uuid_util.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_loading_indicator.h"
#include "repositories/ibscbs_repository.h"
#include "repositories/produto_repository.h"
#include "screens/fiscal/pagina_sobreposta.h"
#include "services/auth/guarda_de_acesso.h"
#include "services/sync_service/sync_outbox_port.h"
#include "widgets/blurred_popup.h"
#include "widgets/button/app_button.h"
#include "widgets/date/custom_date_field.h"
#include "widgets/form/app_choice_fields.h"
#include "widgets/form/app_text_field.h"
#include "widgets/list/app_flow_layout.h"
#include "widgets/page/app_form_page.h"
#include "widgets/page/app_page_header.h"

namespace {

// The text before " - " is the code that gets stored, and selecionarCst() also tests how the label
// starts, so a new entry must keep the "code - text" shape. Each form works on its own copy of
// this list, as loading may add to it.
const QStringList kCstOpcoes{QStringLiteral("200 - Redução de alíquota"), QStringLiteral("000 - Tributação integral"),
                             QStringLiteral("400 - Regime monofásico"),
                             QStringLiteral("410 - Imunidade / Não incidência"), QStringLiteral("500 - Alíquota zero")};
const QStringList kCclassOpcoes{QStringLiteral("200001 - Cesta básica - redução 60%"),
                                QStringLiteral("200002 - Medicamentos essenciais"),
                                QStringLiteral("000001 - Padrão geral")};

// Takes the part before the first " - ": "410 - Imunidade / Não incidência" gives "410". A text
// without the separator comes back whole, which is what lets a bare code serve as its own option.
QString codigoDaOpcao(const QString& opcao) { return opcao.section(QStringLiteral(" - "), 0, 0).trimmed(); }

// The option of a stored code; a code outside the list becomes an option of its own, so
// that an edit keeps it.
QString opcaoDoCodigo(QStringList& opcoes, const QString& codigo) {
  // Compares codes, not labels: "200" finds "200 - Redução de alíquota". A code such as "999" has
  // no match, is appended as "999" and later reads back as "999" through codigoDaOpcao(). The list
  // changes here, so this must run before the drop-downs are built from it.
  for (const QString& o : opcoes)
    if (codigoDaOpcao(o) == codigo) return o;
  opcoes.append(codigo);
  return codigo;
}

// Rounds to two places and writes a decimal comma: 60 gives "60,00" and 12.3456 gives "12,35". The
// rounding loses digits, which is why montarPerfil() compares texts before it parses a reduction
// again.
QString duasCasas(double v) { return QString::number(v, 'f', 2).replace(QLatin1Char('.'), QLatin1Char(',')); }

// Rethrows the stored exception to reach its type. The pointer must not be null, because
// rethrowing a null exception_ptr is undefined; callers test it first.
QString mensagemErro(const std::exception_ptr& erro) {
  try {
    std::rethrow_exception(erro);
  } catch (const AppException& e) {
    return e.mensagem();
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  } catch (...) {
  }
  return QStringLiteral("erro desconhecido");
}

// The whole label is both the value and the shown text, so form_ holds labels and montarPerfil()
// has to cut the CST and the classification down to their codes.
QList<AppDropdownItem> itensDe(const QStringList& opcoes) {
  QList<AppDropdownItem> out;
  for (const QString& o : opcoes) out.append({o, o, {}});
  return out;
}

QLabel* rfRotulo(const QString& texto, const QString& estilo, QWidget* parent = nullptr) {
  auto* l = new QLabel(texto, parent);
  l->setWordWrap(true);
  l->setStyleSheet(estilo);
  return l;
}

QWidget* comCaption(const QString& caption, QWidget* controle) {
  auto* w = new QWidget;
  auto* v = new QVBoxLayout(w);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(6);
  v->addWidget(new FieldLabel(caption));
  v->addWidget(controle);
  return w;
}

// The number beside each widget is its stretch factor: with 3, 1 and 1 the first is given about
// three fifths of the width. Top alignment keeps fields of different heights level at their
// captions.
QWidget* linha(const QList<QPair<QWidget*, int>>& itens) {
  auto* w = new QWidget;
  auto* h = new QHBoxLayout(w);
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(16);
  for (const auto& [item, peso] : itens) h->addWidget(item, peso, Qt::AlignTop);
  return w;
}

// A search button that the form offers beside a drop-down; it has no action yet.
AppButton* botaoPesquisa(const QString& dica) {
  auto* b = AppButton::ghost(QStringLiteral("search_rounded"), {}, [] {});
  b->setTooltipText(dica);
  return b;
}

}  // namespace

// Shows a loading indicator as page 0 and starts the read at once; the form itself becomes page 1
// when the data arrives. perfilId names the row to edit, and perfil is a copy the caller may
// already hold, used if that row is not found.
RegraFiscalFormScreen::RegraFiscalFormScreen(std::optional<QString> perfilId,
                                             std::optional<PerfilFiscalIbsCbsModel> perfil,
                                             std::function<void()> onFechar, QWidget* parent)
    : QWidget(parent),
      perfilId_(std::move(perfilId)),
      perfil_(std::move(perfil)),
      onFechar_(std::move(onFechar)),
      opcoesCst_(kCstOpcoes),
      opcoesCclass_(kCclassOpcoes) {
  setObjectName(QStringLiteral("RegraFiscalFormScreen"));
  // A QWidget subclass does not paint a style sheet background without this attribute. The
  // selector in the sheet names this object, so the colour does not spread to the child widgets.
  setAttribute(Qt::WA_StyledBackground);
  setStyleSheet(QStringLiteral("QWidget#RegraFiscalFormScreen{background:#F8FAFC;}"));
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  paginas_ = new QStackedWidget(this);
  v->addWidget(paginas_);
  paginas_->addWidget(new AppLoadingIndicator({}, 28, paginas_));
  carregarDados();
}

// Opens the form as an overlay page and tells the caller how it was closed. aoFechar gets true
// when the form itself asked to close, which covers back and cancel as well as a finished save or
// delete, so true does not mean that data changed.
void RegraFiscalFormScreen::abrir(QWidget* contexto, const std::optional<QString>& perfilId,
                                  const std::optional<PerfilFiscalIbsCbsModel>& perfil,
                                  std::function<void(bool)> aoFechar) {
  // Shared by two callbacks that outlive this call, hence a shared_ptr rather than a local bool.
  auto fechouPeloForm = std::make_shared<bool>(false);
  abrirPaginaSobreposta(
      contexto,
      [perfilId, perfil, fechouPeloForm](std::function<void()> fechar) -> QWidget* {
        return new RegraFiscalFormScreen(perfilId, perfil, [fechar, fechouPeloForm] {
          *fechouPeloForm = true;
          fechar();
        });
      },
      [aoFechar, fechouPeloForm] {
        if (aoFechar) aoFechar(*fechouPeloForm);
      });
}

// Linear search by the name given when the field was built. It returns null until the section that
// owns the field exists, so code that can run before montar() has finished must test the result.
AppTextField* RegraFiscalFormScreen::campo(const QString& nome) const {
  for (const auto& [n, c] : campos_)
    if (n == nome) return c;
  return nullptr;
}

// ---- loading

void RegraFiscalFormScreen::carregarDados() {
  // Stays true until the fields exist; salvarRegra() refuses to run meanwhile, since it reads them
  // without a null test.
  carregando_ = true;
  struct Carga {
    QList<ProdutoModel> produtos;
    std::optional<PerfilFiscalIbsCbsModel> perfil;
    // Unset means that no rules were read, as for a new rule; an empty list means that the profile
    // has no NCM rules. The callback relies on the difference: only a list that was read clears
    // the NCM codes already in form_.
    std::optional<QList<RegraFiscalIbsCbsModel>> regras;
    QString erro;
  };
  // Copies for the background task, which must not read members of a widget that the UI thread may
  // change or destroy.
  const auto perfilId = perfilId_;
  const auto perfilDado = perfil_;
  QPointer<RegraFiscalFormScreen> self(this);
  runInBackground<Carga>(
      this,
      [perfilId, perfilDado] {
        Carga c;
        try {
          ProdutoListagem f;
          f.onlyActive = true;
          c.produtos = ProdutoRepository(SyncOutboxPort::padrao()).getAll(f);
          IbsCbsRepository repo;
          c.perfil = perfilDado;
          // the stored row, whole: an edit writes back what the form does not show as it was
          if (perfilId) {
            // The stored row replaces the copy passed in by the caller, which may be older; if the
            // id finds nothing, that copy stays.
            if (auto lido = repo.obterPerfilPorId(*perfilId)) c.perfil = lido;
            c.regras = repo.listarRegrasNcmDoPerfil(*perfilId);
          }
        } catch (const std::exception& e) {
          c.erro = QString::fromUtf8(e.what());
        }
        return c;
      },
      [self](Carga c, std::exception_ptr erro) {
        if (!self) return;
        if (erro) c.erro = mensagemErro(erro);
        // Both kinds of failure meet here: one caught inside the task and one delivered as an
        // exception pointer. It is logged only, and the form is still built.
        if (!c.erro.isEmpty()) Log::warn(QStringLiteral("[RegraFiscalFormScreen] Erro ao carregar dados: ") + c.erro);
        self->produtos_ = c.produtos;
        // Preselects the first product, so that opening the simulator can give a result without a
        // choice.
        if (!self->produtos_.isEmpty()) self->produtoTesteId_ = self->produtos_.first().id;
        self->perfil_ = c.perfil;
        // A profile handed in with another id is dropped, so that the fields never show one row
        // while perfilId_ names another.
        if (c.perfil && self->perfilId_ && c.perfil->id != *self->perfilId_) self->perfil_.reset();
        if (const auto& p = self->perfil_) {
          auto& f = self->form_;
          f.situacao = p->ativo ? QStringLiteral("Ativa") : QStringLiteral("Inativa");
          // form_.inicio cannot be empty, so a profile without a start date leaves the form's own
          // default; the end date is optional and is copied as it is.
          if (p->vigenciaInicio) f.inicio = *p->vigenciaInicio;
          f.fim = p->vigenciaFim;
          // Whatever is not "SERVICO" is shown as goods, "AMBOS" included. montarPerfil()
          // therefore writes the type of an existing profile only after the user has picked one.
          f.tipo = p->aplicacao == QLatin1String("SERVICO") ? QStringLiteral("Serviços")
                                                            : QStringLiteral("Mercadorias (Produtos)");
          // Assigned directly and not through selecionarCst(), whose preset would replace the
          // reductions stored in the profile. A row with CST 200 and a 30% reduction must open
          // with 30,00, not 60,00.
          f.cst = opcaoDoCodigo(self->opcoesCst_, p->cstIbscbs);
          f.cclass = opcaoDoCodigo(self->opcoesCclass_, p->cclassTrib);
          // The exact text the field will start with. montarPerfil() compares against it to tell
          // an untouched reduction from an edited one.
          self->reducaoIbsCarregada_ = duasCasas(p->percentualReducaoIbs);
          self->reducaoCbsCarregada_ = duasCasas(p->percentualReducaoCbs);
          // An empty code counts as no credit, like an unset one, and leaves the switch at its
          // default.
          if (p->codigoCreditoPresumido && !p->codigoCreditoPresumido->isEmpty()) {
            f.creditoPresumido = true;
            f.codigoCredito = *p->codigoCreditoPresumido;
          }
        }
        // an edit shows the codes bound to this profile, not the examples of a new rule
        if (c.regras) self->form_.ncms.clear();
        QString prioridade = QStringLiteral("10");
        if (c.regras) {
          for (const auto& r : *c.regras) {
            // Stored codes are put in the same shape as typed ones, so the duplicate test works
            // for both: "10063021" and "1006.30.21" make a single chip. Codes with fewer than four
            // digits normalize to empty and are not shown.
            const QString n = normalizarNcm(r.alvoId);
            if (!n.isEmpty() && !self->form_.ncms.contains(n)) self->form_.ncms << n;
          }
          // The form has one priority field for the whole rule, so the first NCM rule supplies it;
          // with no rules it is 10.
          if (!c.regras->isEmpty()) prioridade = QString::number(c.regras->first().prioridade);
        }
        // Must follow the assignments above, as the sections copy form_, perfil_ and the option
        // lists into their widgets. It must also come before the next lines: it creates the
        // priority field and adds page 1.
        self->montar();
        if (auto* p = self->campo(QStringLiteral("prioridade"))) p->setText(prioridade);
        self->carregando_ = false;
        self->paginas_->setCurrentIndex(1);
        emit self->carregado();
      });
}

// ---- building

void RegraFiscalFormScreen::montar() {
  // Builds the page once from the loaded state. A second run would append to campos_ and to the
  // radio and tab lists again, and campo() would go on returning the fields of the first page. The
  // button callbacks go through a QPointer, so they do nothing once the form is gone.
  QPointer<RegraFiscalFormScreen> self(this);
  AppPageHeader::Options h;
  h.title = modoEdicao() ? QStringLiteral("Editar Regra Fiscal") : QStringLiteral("Nova Regra Fiscal");
  h.subtitle = QStringLiteral("Fiscal > Regras Fiscais > ") +
               (modoEdicao() ? QStringLiteral("Editar Regra") : QStringLiteral("Nova Regra"));
  h.onBack = [self] {
    if (self) self->fecharOuVoltar();
  };

  AppFormFooter::Options f;
  f.onCancel = [self] {
    if (self) self->fecharOuVoltar();
  };
  f.saveLabel = modoEdicao() ? QStringLiteral("Salvar Alterações") : QStringLiteral("Salvar Regra");
  f.onSave = [self] {
    if (self) self->salvarRegra();
  };
  if (modoEdicao()) {
    f.deleteLabel = QStringLiteral("Excluir Regra");
    f.onDelete = [self] {
      if (self) self->excluirRegra();
    };
  }
  // Kept as a member because salvarRegra() switches its saving state on and off.
  rodape_ = new AppFormFooter(f);
  rodape_->setObjectName(QStringLiteral("rodapeRegraFiscal"));

  AppFormPage::Options p;
  p.header = new AppPageHeader(h);
  // The sections create the chips, tabs, credit fields and simulator labels that the atualizar
  // calls below write to, so they have to be built first.
  p.children = {secaoDados(), secaoAplicacao(), secaoCondicoes(), secaoTributacao(), secaoSimulador()};
  p.footer = rodape_;
  p.width = AppFormWidth::standard;
  paginas_->addWidget(new AppFormPage(p, paginas_));
  // The widgets are created in a neutral state; these four calls bring visibility, selection and
  // enabled state in line with form_.
  atualizarChips();
  atualizarAbas();
  atualizarCredito();
  atualizarSimulador();
}

QWidget* RegraFiscalFormScreen::secaoDados() {
  QPointer<RegraFiscalFormScreen> self(this);
  // Gives the field its object name and registers it in campos_ under the same name. A text field
  // that skips this step cannot be found by campo(), and so is not seen when saving.
  const auto texto = [this](const QString& nome, AppTextField::Options o) {
    auto* c = new AppTextField(o);
    c->setObjectName(nome);
    campos_.append({nome, c});
    return c;
  };
  AppTextField::Options nome;
  nome.label = QStringLiteral("Nome da regra");
  nome.isRequired = true;
  nome.hint = QStringLiteral("Ex: Cesta básica");
  nome.initialValue = perfil_ ? perfil_->nome : QStringLiteral("Cesta básica");
  AppDropdown::Options sit;
  sit.label = QStringLiteral("Situação");
  sit.items = {{QStringLiteral("Ativa"), QStringLiteral("● Ativa"), {}},
               {QStringLiteral("Inativa"), QStringLiteral("○ Inativa"), {}}};
  sit.value = form_.situacao;
  sit.onChanged = [self](const QVariant& v) {
    if (self && !v.toString().isEmpty()) self->selecionarSituacao(v.toString());
  };
  auto* situacao = new AppDropdown(sit);
  situacao->setObjectName(QStringLiteral("situacao"));
  AppTextField::Options prio;
  prio.label = QStringLiteral("Prioridade");
  prio.hint = QStringLiteral("10");
  // Only a starting value: carregarDados() writes the loaded priority over it right after
  // montar().
  prio.initialValue = QStringLiteral("10");
  AppTextField::Options desc;
  desc.label = QStringLiteral("Descrição");
  desc.hint = QStringLiteral("Produtos alimentícios com tratamento tributário diferenciado.");
  desc.initialValue =
      perfil_ ? perfil_->descricao : QStringLiteral("Produtos alimentícios com tratamento tributário diferenciado.");

  auto* inicio = new CustomDateField(
      QDateTime(form_.inicio, QTime(0, 0)),
      [self](std::optional<QDateTime> d) {
        // Clearing the start date is ignored and the last valid date stays in form_, because a
        // profile always gets a start.
        if (self && d) self->form_.inicio = d->date();
      },
      QStringLiteral("dd/mm/aaaa"));
  inicio->setObjectName(QStringLiteral("vigenciaInicio"));
  auto* fim = new CustomDateField(
      form_.fim ? std::optional<QDateTime>(QDateTime(*form_.fim, QTime(0, 0))) : std::nullopt,
      [self](std::optional<QDateTime> d) {
        // Unlike the start, the end can be cleared; nullopt is then saved and the rule has no end
        // date.
        if (self) self->form_.fim = d ? std::optional<QDate>(d->date()) : std::nullopt;
      },
      QStringLiteral("dd/mm/aaaa"));
  fim->setObjectName(QStringLiteral("vigenciaFim"));
  inicio->setMinimumWidth(150);
  fim->setMinimumWidth(150);
  auto* datas = new QWidget;
  auto* dh = new QHBoxLayout(datas);
  dh->setContentsMargins(0, 0, 0, 0);
  dh->addWidget(inicio, 1);
  dh->addWidget(rfRotulo(QStringLiteral("até"), QStringLiteral("color:#64748B;font-size:13px;")));
  dh->addWidget(fim, 1);

  auto* corpo = new QWidget;
  auto* v = new QVBoxLayout(corpo);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(14);
  v->addWidget(
      linha({{texto(QStringLiteral("nome"), nome), 3}, {situacao, 1}, {texto(QStringLiteral("prioridade"), prio), 1}}));
  v->addWidget(
      linha({{texto(QStringLiteral("descricao"), desc), 3}, {comCaption(QStringLiteral("Vigência"), datas), 2}}));
  return new AppFormSection(QStringLiteral("DADOS DA REGRA"), corpo,
                            QStringLiteral("Identificação e período de vigência da regra fiscal."));
}

QWidget* RegraFiscalFormScreen::secaoAplicacao() {
  QPointer<RegraFiscalFormScreen> self(this);
  auto* tipos = new QWidget;
  auto* th = new QHBoxLayout(tipos);
  th->setContentsMargins(0, 0, 0, 0);
  for (const QString& t : {QStringLiteral("Mercadorias (Produtos)"), QStringLiteral("Serviços")}) {
    auto* r = new AppRadio(t, form_.tipo, t, {}, [self](const QVariant& v) {
      if (self) self->selecionarTipo(v.toString());
    });
    // Each radio holds its own copy of the group value, so the list is kept for selecionarTipo()
    // to pass the new choice to both of them.
    radiosTipo_ << r;
    th->addWidget(r);
  }
  th->addStretch(1);

  AppDropdown::Options op;
  op.items = itensDe(
      {QStringLiteral("Venda"), QStringLiteral("Compra"), QStringLiteral("Devolução"), QStringLiteral("Remessa")});
  op.value = form_.operacao;
  op.onChanged = [self](const QVariant& v) {
    if (self && !v.toString().isEmpty()) self->form_.operacao = v.toString();
  };
  auto* operacao = new QWidget;
  auto* oh = new QHBoxLayout(operacao);
  oh->setContentsMargins(0, 0, 0, 0);
  oh->addWidget(new AppDropdown(op), 1);
  oh->addWidget(botaoPesquisa(QStringLiteral("Pesquisar operação fiscal")));

  auto* aplicar = new QWidget;
  auto* ah = new QHBoxLayout(aplicar);
  ah->setContentsMargins(0, 0, 0, 0);
  for (const QString& t : {QStringLiteral("Todos os produtos"), QStringLiteral("Grupo/Categoria"),
                           QStringLiteral("NCM"), QStringLiteral("Produtos específicos")}) {
    auto* r = new AppRadio(t, form_.aplicarEm, t, {}, [self](const QVariant& v) {
      if (self) self->selecionarAplicarEm(v.toString());
    });
    radiosAplicar_ << r;
    ah->addWidget(r);
  }
  ah->addStretch(1);

  // A member because atualizarChips() hides or shows this whole box, caption included, depending
  // on the choice under "Aplicar em".
  caixaNcm_ = new QWidget;
  auto* cv = new QVBoxLayout(caixaNcm_);
  cv->setContentsMargins(0, 0, 0, 0);
  cv->setSpacing(6);
  cv->addWidget(new FieldLabel(QStringLiteral("NCM(s)")));
  auto* borda = new QFrame;
  borda->setObjectName(QStringLiteral("caixaNcm"));
  borda->setStyleSheet(
      QStringLiteral("QFrame#caixaNcm{background:#FFFFFF;border:1px solid #CBD5E1;border-radius:8px;}"));
  auto* bh = new QHBoxLayout(borda);
  bh->setContentsMargins(8, 6, 8, 6);
  chips_ = new QWidget;
  chipsLayout_ = new AppFlowLayout(chips_, 6);
  bh->addWidget(chips_, 2);
  AppTextField::Options entrada;
  entrada.hint = QStringLiteral("Pesquisar NCM...");
  // Enter sends the text to adicionarNcm(), which clears the field only when the code is accepted;
  // a rejected text stays there to be corrected.
  entrada.onSubmitted = [self](const QString& t) {
    if (self) self->adicionarNcm(t);
  };
  auto* ncm = new AppTextField(entrada);
  ncm->setObjectName(QStringLiteral("ncm"));
  campos_.append({QStringLiteral("ncm"), ncm});
  bh->addWidget(ncm, 1);
  auto* pesquisar = AppButton::ghost(QStringLiteral("search_rounded"), {}, [self] {
    if (self) self->abrirLookupNcm();
  });
  pesquisar->setObjectName(QStringLiteral("pesquisarNcm"));
  pesquisar->setTooltipText(QStringLiteral("Pesquisar NCM"));
  bh->addWidget(pesquisar);
  cv->addWidget(borda);

  auto* corpo = new QWidget;
  auto* v = new QVBoxLayout(corpo);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(14);
  v->addWidget(
      linha({{comCaption(QStringLiteral("Tipo"), tipos), 1}, {comCaption(QStringLiteral("Operação"), operacao), 1}}));
  v->addWidget(comCaption(QStringLiteral("Aplicar em"), aplicar));
  v->addWidget(caixaNcm_);
  return new AppFormSection(QStringLiteral("APLICAÇÃO"), corpo,
                            QStringLiteral("Defina em quais situações esta regra será utilizada."));
}

QWidget* RegraFiscalFormScreen::secaoCondicoes() {
  // Each drop-down writes straight into the form_ field that destino points to, and takes its
  // starting value from there. The pointer is kept in the callback, so it must aim at a member
  // that lasts as long as the drop-down, not at a local.
  const auto dropdown = [](const QString& rotuloTexto, const QList<AppDropdownItem>& itens, QString* destino) {
    AppDropdown::Options o;
    o.label = rotuloTexto;
    o.items = itens;
    o.value = *destino;
    o.onChanged = [destino](const QVariant& v) {
      // An empty value is ignored, so the field keeps the last option chosen.
      if (!v.toString().isEmpty()) *destino = v.toString();
    };
    return new AppDropdown(o);
  };
  auto& f = form_;
  auto* corpo = new QWidget;
  auto* v = new QVBoxLayout(corpo);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(14);
  v->addWidget(linha({{dropdown(QStringLiteral("Destino (UF)"),
                                {{QStringLiteral("Qualquer UF"), QStringLiteral("Qualquer UF"), {}},
                                 {QStringLiteral("PA"), QStringLiteral("PA - Pará"), {}},
                                 {QStringLiteral("SP"), QStringLiteral("SP - São Paulo"), {}},
                                 {QStringLiteral("RJ"), QStringLiteral("RJ - Rio de Janeiro"), {}},
                                 {QStringLiteral("MG"), QStringLiteral("MG - Minas Gerais"), {}}},
                                &f.destino),
                       1},
                      {dropdown(QStringLiteral("Tipo de cliente"),
                                itensDe({QStringLiteral("Qualquer"), QStringLiteral("Pessoa Física"),
                                         QStringLiteral("Pessoa Jurídica")}),
                                &f.tipoCliente),
                       1},
                      {dropdown(QStringLiteral("Consumidor final"),
                                itensDe({QStringLiteral("Qualquer"), QStringLiteral("Sim"), QStringLiteral("Não")}),
                                &f.consumidorFinal),
                       1},
                      {dropdown(QStringLiteral("Contribuinte"),
                                itensDe({QStringLiteral("Qualquer"), QStringLiteral("Contribuinte ICMS"),
                                         QStringLiteral("Não contribuinte"), QStringLiteral("Isento")}),
                                &f.contribuinte),
                       1}}));
  v->addWidget(linha({{dropdown(QStringLiteral("Filial"),
                                itensDe({QStringLiteral("Todas"), QStringLiteral("01 - Matriz")}), &f.filial),
                       1},
                      {dropdown(QStringLiteral("Canal de venda"),
                                itensDe({QStringLiteral("Qualquer"), QStringLiteral("Balcão / PDV"),
                                         QStringLiteral("E-commerce"), QStringLiteral("Televendas")}),
                                &f.canal),
                       1},
                      {new QWidget, 2}}));
  return new AppFormSection(QStringLiteral("CONDIÇÕES"), corpo,
                            QStringLiteral("A regra será aplicada quando todas as condições abaixo forem atendidas."));
}

QWidget* RegraFiscalFormScreen::secaoTributacao() {
  QPointer<RegraFiscalFormScreen> self(this);
  auto* barra = new QWidget;
  auto* bh = new QHBoxLayout(barra);
  bh->setContentsMargins(0, 0, 0, 0);
  bh->setSpacing(4);
  // The position in this list is the tab number kept in form_.abaTributo. atualizarAbas() tests
  // for 3, which is IBS/CBS, and selecionarAba() accepts 0 to 4; inserting or moving a tab means
  // changing both.
  const QList<QPair<QString, QString>> abas{{QStringLiteral("receipt_long_rounded"), QStringLiteral("ICMS")},
                                            {QStringLiteral("factory_rounded"), QStringLiteral("IPI")},
                                            {QStringLiteral("account_balance_rounded"), QStringLiteral("PIS/COFINS")},
                                            {QStringLiteral("balance_rounded"), QStringLiteral("IBS/CBS")},
                                            {QStringLiteral("tune_rounded"), QStringLiteral("Outras Condições")}};
  for (int i = 0; i < abas.size(); ++i) {
    auto* b = AppButton::ghost(abas[i].first, abas[i].second, [self, i] {
      if (self) self->selecionarAba(i);
    });
    b->setObjectName(QStringLiteral("abaTributo"));
    abas_ << b;
    bh->addWidget(b);
  }
  bh->addStretch(1);

  conteudoAba_ = new QStackedWidget;
  // Page 0 is shared by the tabs that have no fields of their own; the IBS/CBS fields added
  // further down are page 1.
  conteudoAba_->addWidget(rfRotulo(QStringLiteral("Configurações do tributo selecionado em conformidade com a SEFAZ."),
                                   QStringLiteral("color:#64748B;font-size:13px;padding:16px 0;")));

  auto* ibs = new QWidget;
  auto* v = new QVBoxLayout(ibs);
  v->setContentsMargins(0, 8, 0, 0);
  v->setSpacing(12);
  v->addWidget(rfRotulo(QStringLiteral("CLASSIFICAÇÃO E ALÍQUOTAS IBS/CBS"),
                        QStringLiteral("color:#0F172A;font-size:13px;font-weight:700;")));
  v->addWidget(rfRotulo(QStringLiteral("Defina a tributação do IBS e CBS conforme a legislação."),
                        QStringLiteral("color:#64748B;font-size:12px;")));
  AppDropdown::Options cst;
  cst.label = QStringLiteral("CST IBS/CBS");
  cst.isRequired = true;
  // Built from this form's own list, which by now also contains a stored code that is not among
  // the standard options; without it the drop-down would have no entry for the current value.
  cst.items = itensDe(opcoesCst_);
  cst.value = form_.cst;
  cst.onChanged = [self](const QVariant& v) {
    // Goes through selecionarCst() because a change of CST also presets both reductions. The
    // classification below has no such side effect and is written directly.
    if (self && !v.toString().isEmpty()) self->selecionarCst(v.toString());
  };
  cstDropdown_ = new AppDropdown(cst);
  cstDropdown_->setObjectName(QStringLiteral("cst"));
  AppDropdown::Options cc;
  cc.label = QStringLiteral("Classificação tributária (cClassTrib)");
  cc.isRequired = true;
  cc.items = itensDe(opcoesCclass_);
  cc.value = form_.cclass;
  cc.onChanged = [self](const QVariant& v) {
    if (self && !v.toString().isEmpty()) self->form_.cclass = v.toString();
  };
  auto* cclass = new AppDropdown(cc);
  cclass->setObjectName(QStringLiteral("cclass"));
  const auto comBotao = [](QWidget* campo, AppButton* b) {
    auto* w = new QWidget;
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(campo, 1);
    h->addWidget(b, 0, Qt::AlignBottom);
    return w;
  };
  v->addWidget(linha({{comBotao(cstDropdown_, botaoPesquisa(QStringLiteral("Pesquisar CST Reforma Tributária"))), 1},
                      {comBotao(cclass, botaoPesquisa(QStringLiteral("Pesquisar Classificação Tributária"))), 1}}));
  v->addWidget(
      rfRotulo(QStringLiteral("As alíquotas abaixo serão aplicadas conforme a tabela oficial vigente. Em caso de "
                              "alteração na legislação, o sistema atualizará automaticamente."),
               QStringLiteral("color:#1D4ED8;background:#EFF6FF;border:1px solid #BFDBFE;border-radius:8px;"
                              "padding:10px;font-size:12px;")));

  const auto caixa = [](QWidget* conteudo) {
    auto* f = new QFrame;
    f->setObjectName(QStringLiteral("caixaTributo"));
    f->setStyleSheet(QStringLiteral("QFrame#caixaTributo{border:1px solid #E2E8F0;border-radius:8px;}"));
    auto* l = new QVBoxLayout(f);
    l->setContentsMargins(12, 10, 12, 12);
    l->addWidget(conteudo);
    return f;
  };
  // Registers a percentage field in campos_ under its name, as secaoDados() does for its texts.
  const auto numero = [this](const QString& nome, const QString& rotuloTexto, const QString& valor) {
    AppTextField::Options o;
    o.label = rotuloTexto;
    o.initialValue = valor;
    auto* c = new AppTextField(o);
    c->setObjectName(nome);
    // Only a hint to the input method, such as an on-screen keyboard; letters can still be typed
    // or pasted, so the text has to go through lerNumero().
    c->input()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    campos_.append({nome, c});
    return c;
  };
  auto* reducao = new QWidget;
  auto* rv = new QVBoxLayout(reducao);
  rv->setContentsMargins(0, 0, 0, 0);
  rv->addWidget(rfRotulo(QStringLiteral("Redução de Alíquota"), QStringLiteral("color:#0F172A;font-weight:700;")));
  rv->addWidget(rfRotulo(QStringLiteral("Percentual de redução"), QStringLiteral("color:#64748B;font-size:12px;")));
  // An existing profile starts with the texts kept at loading, a new rule with 60,00 in both
  // fields. Using the kept texts unchanged is what makes the later comparison in montarPerfil()
  // work.
  rv->addWidget(linha({{numero(QStringLiteral("reducaoIbs"), QStringLiteral("IBS (%)"),
                               perfil_ ? reducaoIbsCarregada_ : QStringLiteral("60,00")),
                        1},
                       {numero(QStringLiteral("reducaoCbs"), QStringLiteral("CBS (%)"),
                               perfil_ ? reducaoCbsCarregada_ : QStringLiteral("60,00")),
                        1}}));
  rv->addWidget(
      rfRotulo(QStringLiteral("Alíquotas efetivas serão calculadas automaticamente conforme as alíquotas vigentes."),
               QStringLiteral("color:#64748B;font-size:11px;")));

  auto* credito = new QWidget;
  auto* crv = new QVBoxLayout(credito);
  crv->setContentsMargins(0, 0, 0, 0);
  crv->addWidget(
      rfRotulo(QStringLiteral("Crédito Presumido (Opcional)"), QStringLiteral("color:#0F172A;font-weight:700;")));
  switchCredito_ = new AppSwitch(form_.creditoPresumido,
                                 [self](bool on) {
                                   if (self) self->definirCreditoPresumido(on);
                                 },
                                 QStringLiteral("Utilizar crédito presumido"), {}, {});
  switchCredito_->setObjectName(QStringLiteral("creditoPresumido"));
  crv->addWidget(switchCredito_);
  QStringList codigos{QStringLiteral("Selecione..."), QStringLiteral("CP01 - Café e grãos"),
                      QStringLiteral("CP02 - Leite in natura")};
  // A stored credit code outside the list gets an entry of its own, so that editing the rule does
  // not lose it. The comparison uses the whole text, which is also what montarPerfil() stores.
  if (!codigos.contains(form_.codigoCredito)) codigos << form_.codigoCredito;
  AppDropdown::Options co;
  co.label = QStringLiteral("Código");
  co.items = itensDe(codigos);
  co.value = form_.codigoCredito;
  co.onChanged = [self](const QVariant& v) {
    if (self && !v.toString().isEmpty()) self->form_.codigoCredito = v.toString();
  };
  codigoCredito_ = new AppDropdown(co);
  codigoCredito_->setObjectName(QStringLiteral("codigoCredito"));
  crv->addWidget(linha(
      {{codigoCredito_, 1},
       {numero(QStringLiteral("percentualCredito"), QStringLiteral("Percentual (%)"), QStringLiteral("0,00")), 1}}));
  v->addWidget(linha({{caixa(reducao), 1}, {caixa(credito), 1}}));
  conteudoAba_->addWidget(ibs);

  auto* corpo = new QWidget;
  auto* cv = new QVBoxLayout(corpo);
  cv->setContentsMargins(0, 0, 0, 0);
  cv->addWidget(barra);
  cv->addWidget(conteudoAba_);
  return new AppFormSection(QStringLiteral("TRIBUTAÇÃO"), corpo,
                            QStringLiteral("Configure os tributos aplicáveis a esta regra."));
}

QWidget* RegraFiscalFormScreen::secaoSimulador() {
  QPointer<RegraFiscalFormScreen> self(this);
  botaoSimulador_ = AppButton::secondary(QStringLiteral("Abrir simulador"), [self] {
    if (self) self->alternarSimulador();
  });
  botaoSimulador_->setObjectName(QStringLiteral("botaoSimulador"));
  corpoSimulador_ = new QWidget;
  auto* v = new QVBoxLayout(corpoSimulador_);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(12);
  QList<AppDropdownItem> itens;
  // The id is the value and the code with the description is only shown, so products with equal
  // descriptions stay distinct.
  for (const auto& p : produtos_) itens.append({p.id, p.codigoInterno + QStringLiteral(" - ") + p.descricao, {}});
  AppDropdown::Options pr;
  pr.label = QStringLiteral("Produto para Teste");
  pr.items = itens;
  pr.value = produtoTesteId_.value_or(QString());
  pr.onChanged = [self](const QVariant& v) {
    if (self && !v.toString().isEmpty()) self->selecionarProdutoTeste(v.toString());
  };
  produtoTeste_ = new AppDropdown(pr);
  produtoTeste_->setObjectName(QStringLiteral("produtoTeste"));
  AppTextField::Options base;
  base.label = QStringLiteral("Valor Base (R$)");
  base.hint = QStringLiteral("0,00");
  base.initialValue = QStringLiteral("100,00");
  // Each edit of the amount starts a new simulation, so several may run at once;
  // executarSimulacao() numbers them to keep the newest.
  base.onChanged = [self](const QString&) {
    if (self) self->executarSimulacao();
  };
  auto* valor = new AppCurrencyField(base);
  valor->setObjectName(QStringLiteral("valorBase"));
  campos_.append({QStringLiteral("valorBase"), valor});
  v->addWidget(linha({{produtoTeste_, 2}, {valor, 1}}));
  painelResultado_ = new QFrame;
  painelResultado_->setObjectName(QStringLiteral("resultadoSimulacao"));
  painelResultado_->setStyleSheet(
      QStringLiteral("QFrame#resultadoSimulacao{background:#F0FDF4;border:1px solid #BBF7D0;border-radius:8px;}"));
  auto* rh = new QHBoxLayout(painelResultado_);
  rh->setContentsMargins(12, 10, 12, 10);
  // Four labels with a fixed meaning by position: rule, CST, IBS, CBS. atualizarSimulador() fills
  // them by index 0 to 3, so the count and the order must match there.
  for (int i = 0; i < 4; ++i) {
    auto* l = rfRotulo({}, QStringLiteral("color:#14532D;font-size:13px;font-weight:600;border:none;"));
    l->setObjectName(QStringLiteral("linhaResultado"));
    linhasResultado_ << l;
    rh->addWidget(l, 1);
  }
  v->addWidget(painelResultado_);
  auto* corpo = new QWidget;
  auto* cv = new QVBoxLayout(corpo);
  cv->setContentsMargins(0, 0, 0, 0);
  cv->addWidget(corpoSimulador_);
  return new AppFormSection(QStringLiteral("SIMULADOR"), corpo,
                            QStringLiteral("Teste a regra com um produto, cliente e operação."), true, botaoSimulador_);
}

// ---- views

void RegraFiscalFormScreen::atualizarChips() {
  // Rebuilds the chips from form_.ncms instead of patching them, so every change to the list has
  // to be followed by a call to this. It also sets whether the NCM box is visible.
  if (!chipsLayout_) return;
  while (QLayoutItem* item = chipsLayout_->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      // Hidden at once because deleteLater() waits for the event loop, and the old chip would
      // otherwise be painted next to the new ones. The delay is needed: when a chip is removed,
      // this runs inside the click of that chip's own button.
      w->hide();
      w->deleteLater();
    }
    // takeAt() hands the layout item over to the caller; the widget inside it is freed separately
    // above.
    delete item;
  }
  QPointer<RegraFiscalFormScreen> self(this);
  for (const QString& n : form_.ncms) {
    auto* chip = new QFrame(chips_);
    chip->setObjectName(QStringLiteral("chipNcm"));
    chip->setStyleSheet(QStringLiteral("QFrame#chipNcm{background:#EEF2FF;border-radius:12px;}"));
    auto* h = new QHBoxLayout(chip);
    h->setContentsMargins(10, 2, 4, 2);
    h->setSpacing(2);
    auto* t = rfRotulo(n, QStringLiteral("color:#3730A3;font-size:12px;font-weight:600;"), chip);
    t->setObjectName(QStringLiteral("textoChip"));
    // rfRotulo() turns word wrap on; a chip needs its code on a single line.
    t->setWordWrap(false);
    h->addWidget(t);
    // The code is captured by value, as form_.ncms changes while chips are removed and a reference
    // into it would not last.
    auto* x = AppButton::ghost(QStringLiteral("close_rounded"), {}, [self, n] {
      if (self) self->removerNcm(n);
    });
    x->setButtonSize(AppButtonSize::compact);
    x->setTooltipText(QStringLiteral("Remover ") + n);
    h->addWidget(x);
    chipsLayout_->addWidget(chip);
  }
  if (caixaNcm_) caixaNcm_->setVisible(form_.aplicarEm == QLatin1String("NCM"));
}

void RegraFiscalFormScreen::atualizarAbas() {
  for (int i = 0; i < abas_.size(); ++i) {
    const bool sel = i == form_.abaTributo;
    abas_[i]->setStyleSheet(sel ? QStringLiteral("font-weight:700;border-bottom:2px solid #4F46E5;")
                                : QStringLiteral("font-weight:400;"));
    abas_[i]->setEmphasis(sel ? AppButtonEmphasis::primary : AppButtonEmphasis::ghost);
  }
  // Tab 3 shows the IBS/CBS page, and tabs 0, 1, 2 and 4 share the text on page 0.
  if (conteudoAba_) conteudoAba_->setCurrentIndex(form_.abaTributo == 3 ? 1 : 0);
}

// Puts the credit state of form_ into the widgets. With the switch off, the code is disabled and
// the percentage becomes read-only, but their values stay, so switching it on again brings them
// back.
void RegraFiscalFormScreen::atualizarCredito() {
  if (switchCredito_) switchCredito_->setValue(form_.creditoPresumido);
  if (codigoCredito_) {
    codigoCredito_->setEnabled(form_.creditoPresumido);
    codigoCredito_->setValue(form_.codigoCredito);
  }
  if (auto* p = campo(QStringLiteral("percentualCredito"))) p->input()->setReadOnly(!form_.creditoPresumido);
}

void RegraFiscalFormScreen::atualizarSimulador() {
  if (botaoSimulador_)
    botaoSimulador_->setLabel(simuladorAberto_ ? QStringLiteral("Fechar simulador")
                                               : QStringLiteral("Abrir simulador"));
  if (corpoSimulador_) corpoSimulador_->setVisible(simuladorAberto_);
  if (!painelResultado_) return;
  // The panel stays hidden until a simulation has succeeded once. The return below must come
  // before the labels, which read the optional result.
  painelResultado_->setVisible(resultado_.has_value());
  if (!resultado_) return;
  const auto taxa = [](double v) { return MaskUtils::formatarQuantidade(v, 3) + QStringLiteral("%"); };
  linhasResultado_[0]->setText(QStringLiteral("Regra: ") + resultado_->perfil.nome);
  linhasResultado_[1]->setText(QStringLiteral("CST: ") + resultado_->perfil.cstIbscbs);
  linhasResultado_[2]->setText(QStringLiteral("IBS: ") + taxa(resultado_->aliquotaEfetivaIbs));
  linhasResultado_[3]->setText(QStringLiteral("CBS: ") + taxa(resultado_->aliquotaEfetivaCbs));
}

// ---- actions

QString RegraFiscalFormScreen::normalizarNcm(const QString& texto) {
  // Keeps the digits only, then formats by length. "10063021" becomes "1006.30.21"; "1006" stays
  // as a shorter code; "100" has fewer than four digits and gives an empty string, which callers
  // treat as invalid; other lengths are returned as plain digits.
  QString d;
  for (const QChar c : texto)
    if (c.isDigit()) d += c;
  if (d.size() < 4) return {};
  if (d.size() == 8) return d.left(4) + QLatin1Char('.') + d.mid(4, 2) + QLatin1Char('.') + d.mid(6, 2);
  return d;
}

// Entry point for both typed codes and the lookup dialog. The duplicate test runs on the
// normalized form, so typing "10063021" when "1006.30.21" is already a chip adds nothing.
void RegraFiscalFormScreen::adicionarNcm(const QString& texto) {
  const QString n = normalizarNcm(texto);
  if (n.isEmpty() || form_.ncms.contains(n)) return;
  form_.ncms << n;
  if (auto* c = campo(QStringLiteral("ncm"))) c->setText({});
  atualizarChips();
}

void RegraFiscalFormScreen::removerNcm(const QString& ncm) {
  form_.ncms.removeAll(ncm);
  atualizarChips();
}

// Stores the choice and presets both reductions: 200 gives 60,00, 000 gives 0,00, and 410 or 500
// gives 100,00. CST 400 and a code added at loading have no preset and leave the fields as they
// are. A preset replaces whatever the user had typed.
void RegraFiscalFormScreen::selecionarCst(const QString& opcao) {
  form_.cst = opcao;
  if (cstDropdown_) cstDropdown_->setValue(opcao);
  QString preset;
  if (opcao.startsWith(QLatin1String("200")))
    preset = QStringLiteral("60,00");
  else if (opcao.startsWith(QLatin1String("000")))
    preset = QStringLiteral("0,00");
  else if (opcao.startsWith(QLatin1String("410")) || opcao.startsWith(QLatin1String("500")))
    preset = QStringLiteral("100,00");
  if (preset.isEmpty()) return;
  for (const char* nome : {"reducaoIbs", "reducaoCbs"})
    if (auto* c = campo(QString::fromLatin1(nome))) c->setText(preset);
}

// form_.ncms is left alone when another target is chosen, so going back to "NCM" shows the same
// chips. The call to atualizarChips() is there for the visibility of the box.
void RegraFiscalFormScreen::selecionarAplicarEm(const QString& opcao) {
  form_.aplicarEm = opcao;
  for (auto* r : radiosAplicar_) r->setGroupValue(opcao);
  atualizarChips();
}

void RegraFiscalFormScreen::selecionarTipo(const QString& opcao) {
  form_.tipo = opcao;
  // Set even when the user picks the type already shown. For a stored "AMBOS" that is the only
  // sign that goods was really chosen and not just displayed by default.
  tipoAlterado_ = true;
  for (auto* r : radiosTipo_) r->setGroupValue(opcao);
}

void RegraFiscalFormScreen::selecionarSituacao(const QString& opcao) { form_.situacao = opcao; }

void RegraFiscalFormScreen::definirCreditoPresumido(bool ativo, const QString& codigo) {
  form_.creditoPresumido = ativo;
  // An empty code means "keep the current one", which is how the switch can turn the credit on or
  // off without touching the code.
  if (!codigo.isEmpty()) form_.codigoCredito = codigo;
  atualizarCredito();
}

void RegraFiscalFormScreen::selecionarProdutoTeste(const QString& produtoId) {
  produtoTesteId_ = produtoId;
  executarSimulacao();
}

void RegraFiscalFormScreen::selecionarAba(int indice) {
  // Guards the index into the five tabs; an invalid one leaves the current tab selected.
  if (indice < 0 || indice > 4) return;
  form_.abaTributo = indice;
  atualizarAbas();
}

void RegraFiscalFormScreen::alternarSimulador() {
  simuladorAberto_ = !simuladorAberto_;
  atualizarSimulador();
  // Opening runs a simulation with the current product and amount; closing keeps the last result
  // for the next opening.
  if (simuladorAberto_) executarSimulacao();
}

// Reads a decimal comma or point: "60,00" gives 60. Thousands separators are not handled:
// "1.234,56" turns into "1.234.56" and fails, so baseEmCentavos() removes the points first. Empty
// text fails as well.
std::optional<double> RegraFiscalFormScreen::lerNumero(const QString& texto) {
  bool ok = false;
  const double v = QString(texto).replace(QLatin1Char(','), QLatin1Char('.')).trimmed().toDouble(&ok);
  if (!ok || !std::isfinite(v)) return std::nullopt;
  return v;
}

qint64 RegraFiscalFormScreen::baseEmCentavos(const QString& texto) {
  // Points are taken as thousands separators: "1.234,56" becomes "1234,56", then 1234.56, then
  // 123456 cents.
  const auto v = lerNumero(QString(texto).remove(QLatin1Char('.')));
  // a base that reads as no sane amount falls back to 100,00
  if (!v || std::fabs(*v) > 1e13) return 10000;
  // Rounds instead of truncating because decimals are rarely exact in binary: 19.99 * 100 is
  // slightly below 1999 and would be cut to 1998. The limit of 1e13 above keeps the product at
  // 1e15, well inside qint64.
  return std::llround(*v * 100.0);
}

// Runs the resolver in the background for the chosen product and amount. If no product is
// selected, or it is not in the loaded list, it returns without starting anything and
// simulacaoTerminada is not emitted.
void RegraFiscalFormScreen::executarSimulacao() {
  if (!produtoTesteId_) return;
  std::optional<ProdutoModel> produto;
  for (const auto& p : produtos_)
    if (p.id == *produtoTesteId_) produto = p;
  if (!produto) return;
  const auto* base = campo(QStringLiteral("valorBase"));
  const qint64 centavos = baseEmCentavos(base ? base->text() : QString());
  // Numbers the request. If request 5 starts while 4 is still running, the answer to 4 finds
  // simulacoes_ at 5 and is not shown, whichever finishes first.
  const int pedido = ++simulacoes_;
  QPointer<RegraFiscalFormScreen> self(this);
  runInBackground<ResultadoResolucaoIbsCbs>(
      this, [produto, centavos] { return FiscalIbsCbsResolverService::instance().simular(produto, centavos); },
      [self, pedido](ResultadoResolucaoIbsCbs r, std::exception_ptr erro) {
        if (!self) return;
        // the latest request's answer is the one shown; a failure keeps the previous result
        if (!erro && pedido == self->simulacoes_) {
          self->resultado_ = r;
          self->atualizarSimulador();
        }
        // Emitted for outdated and failed requests too, so it says that a run ended, not that
        // resultado_ changed.
        emit self->simulacaoTerminada();
      });
}

// Combines form_ with the text fields into the profile to be saved. It reads widgets, so it
// belongs on the UI thread, and it uses campo() without a null test, so montar() must have run.
PerfilFiscalIbsCbsModel RegraFiscalFormScreen::montarPerfil() const {
  const QString nome = campo(QStringLiteral("nome"))->text().trimmed();
  // an edit starts from the stored row: company, own rates, default flag, code and creation
  // time stay as they were
  PerfilFiscalIbsCbsModel p;
  if (perfil_) {
    p = *perfil_;
  } else {
    // The code of a new profile is derived from its name: "Cesta básica" becomes "CESTA_BÁSICA".
    // An existing profile keeps its code even when it is renamed. The empty arguments are filled
    // in below.
    p = PerfilFiscalIbsCbsModel::novo(nome.toUpper().replace(QLatin1Char(' '), QLatin1Char('_')), nome, {}, {}, {});
    p.aplicacao = QStringLiteral("MERCADORIA");
    // If an id was requested but no profile was loaded, the id is kept, so the NCM rules and the
    // read-back after saving refer to that same id.
    if (perfilId_) p.id = *perfilId_;
  }
  p.nome = nome;
  const QString descricao = campo(QStringLiteral("descricao"))->text().trimmed();
  p.descricao = descricao.isEmpty() ? QStringLiteral("Regra fiscal configurada pelo usuário.") : descricao;
  // form_ holds labels and the profile holds codes: "200 - Redução de alíquota" is stored as
  // "200".
  p.cstIbscbs = codigoDaOpcao(form_.cst);
  p.cclassTrib = codigoDaOpcao(form_.cclass);
  const auto reducao = [this](const QString& nome, const QString& carregada, double guardada) {
    const QString texto = campo(nome)->text();
    // a reduction left as loaded keeps its stored precision
    if (perfil_ && texto == carregada) return guardada;
    // An edited text is parsed; one that is not a number gives 60, the same value a new rule
    // starts with.
    return lerNumero(texto).value_or(60.0);
  };
  p.percentualReducaoIbs =
      reducao(QStringLiteral("reducaoIbs"), reducaoIbsCarregada_, perfil_ ? perfil_->percentualReducaoIbs : 0);
  p.percentualReducaoCbs =
      reducao(QStringLiteral("reducaoCbs"), reducaoCbsCarregada_, perfil_ ? perfil_->percentualReducaoCbs : 0);
  // Switching the credit off removes the code from the profile, although form_ still remembers it
  // while the form is open.
  p.codigoCreditoPresumido = form_.creditoPresumido ? std::optional<QString>(form_.codigoCredito) : std::nullopt;
  p.vigenciaInicio = form_.inicio;
  p.vigenciaFim = form_.fim;
  p.ativo = form_.situacao == QLatin1String("Ativa");
  // a stored "AMBOS" stays unless the user picks a type
  if (!perfil_ || tipoAlterado_)
    p.aplicacao =
        form_.tipo.contains(QStringLiteral("Serviços")) ? QStringLiteral("SERVICO") : QStringLiteral("MERCADORIA");
  p.atualizadoEm = QDateTime::currentDateTime();
  return p;
}

void RegraFiscalFormScreen::salvarRegra() {
  // The order matters: the date check comes last, so it does not run while the form is loading or
  // a save is under way. salvando_ keeps a second click from starting another write.
  if (carregando_ || salvando_ || CustomDateField::recusarTextoSemData(this)) return;
  const QString nome = campo(QStringLiteral("nome"))->text().trimmed();
  if (nome.isEmpty()) {
    showBlurredPopup(this, QStringLiteral("Por favor, informe o nome da regra fiscal."),
                     QStringLiteral("Nome Obrigatório"), PopupType::warning, [] {
                       BlurredPopupOptions o;
                       o.confirmText = QStringLiteral("ENTENDI / FECHAR");
                       return o;
                     }());
    return;
  }
  salvando_ = true;
  rodape_->setSaving(true);
  // The widgets are read here, before the task starts; the background code works on copies only.
  const PerfilFiscalIbsCbsModel perfil = montarPerfil();
  QStringList ncms;
  // The chips may hold codes from an earlier choice, so they are written only while "NCM" is the
  // selected target.
  if (form_.aplicarEm == QLatin1String("NCM")) ncms = form_.ncms;
  bool okPrio = false;
  int prioridade = campo(QStringLiteral("prioridade"))->text().trimmed().toInt(&okPrio);
  // Empty or non-integer text falls back to 10, the same default that the field starts with.
  if (!okPrio) prioridade = 10;
  QPointer<RegraFiscalFormScreen> self(this);
  runInBackground<bool>(
      this,
      [perfil, ncms, prioridade] {
        // Comes before the first write. The returned object is held in a variable, so it lives
        // until the task's lambda ends and not just for this statement.
        const auto ato = GuardaDeAcesso::exigirGestaoDaEmpresa(QStringLiteral("gravar regras fiscais"));
        IbsCbsRepository repo;
        // The profile goes first because the rules below refer to it by id.
        repo.salvarPerfil(perfil);
        for (const QString& n : ncms) {
          auto regra = RegraFiscalIbsCbsModel::nova(TipoAlvoRegraIbsCbs::ncm, IbsCbsRepository::digitosNcm(n),
                                                    perfil.id, prioridade);
          // The NCM rules follow the state of the profile: saving with "Inativa" stores both as
          // inactive.
          regra.ativo = perfil.ativo;
          repo.salvarRegra(regra);
        }
        // Must follow the writes. Cleared earlier, the cache could be filled again with the old
        // rows by a simulation running at the same time.
        FiscalIbsCbsResolverService::instance().invalidarCache();
        // announced only once the profile is read back
        const auto lido = repo.obterPerfilPorId(perfil.id);
        // The row must exist and carry the new name. Otherwise the exception reaches the callback
        // below like a failed write, and the user sees the error instead of the success message.
        if (!lido || lido->nome != perfil.nome)
          throw AppException(QStringLiteral("o perfil não foi encontrado depois de gravado."));
        return true;
      },
      [self, nome](bool, std::exception_ptr erro) {
        if (!self) return;
        // Released before the outcome is examined, so that after an error the form can be saved
        // again.
        self->salvando_ = false;
        self->rodape_->setSaving(false);
        if (erro) {
          BlurredPopupOptions o;
          o.confirmText = QStringLiteral("ENTENDI / FECHAR");
          showBlurredPopup(self, QStringLiteral("Não foi possível salvar a regra fiscal: ") + mensagemErro(erro),
                           QStringLiteral("Erro ao Salvar"), PopupType::error, o);
          emit self->salvamentoTerminado(false);
          return;
        }
        // Placed over the window, because the form closes right after this; the error message
        // above uses the form, which stays open.
        showBlurredPopup(
            self->window(),
            QStringLiteral("A regra fiscal \"") + nome + QStringLiteral("\" foi gravada e aplicada com sucesso!"),
            QStringLiteral("Regra Fiscal Salva"), PopupType::success);
        // Emitted before closing, since fecharOuVoltar() may destroy the form.
        emit self->salvamentoTerminado(true);
        self->fecharOuVoltar();
      });
}

// Asks for confirmation, then deletes in the background. A rule without an id has nothing stored
// to delete, so the method returns at once.
void RegraFiscalFormScreen::excluirRegra() {
  if (!perfilId_) return;
  QPointer<RegraFiscalFormScreen> self(this);
  const QString id = *perfilId_;
  ConfirmDeleteDialog::open(
      this, QStringLiteral("Excluir Regra Fiscal?"),
      QStringLiteral("Tem certeza que deseja excluir permanentemente esta regra? Produtos que a utilizam retornarão à "
                     "regra padrão do sistema."),
      [self, id] {
        // The dialog stays open for as long as the user likes, so the form is tested again before
        // it is used as the owner of the task.
        if (!self) return;
        runInBackground<bool>(
            self,
            [id] {
              const auto ato = GuardaDeAcesso::exigirGestaoDaEmpresa(QStringLiteral("excluir regras fiscais"));
              IbsCbsRepository repo;
              repo.excluirPerfil(id);
              // Same order as when saving: first the change, then the cache, then the read-back.
              FiscalIbsCbsResolverService::instance().invalidarCache();
              const auto lido = repo.obterPerfilPorId(id);
              // Deleting is expected to leave the row in place but inactive, so success means
              // found and not ativo. A row that has vanished is reported as a failure.
              return lido && !lido->ativo;
            },
            [self](bool ok, std::exception_ptr erro) {
              if (!self) return;
              // An exception and a read-back that fails the test count the same: the signal
              // carries false and the form stays open.
              const bool feito = ok && !erro;
              emit self->exclusaoTerminada(feito);
              if (feito) self->fecharOuVoltar();
            });
      });
}

void RegraFiscalFormScreen::fecharOuVoltar() {
  if (onFechar_) {
    auto f = onFechar_;  // the form may go with the close
    f();
  }
}

// Reads the product groups by NCM first and builds the dialog only when they arrive. The chosen
// code takes the same path as a typed one, through adicionarNcm(), so it is normalized and checked
// for duplicates.
void RegraFiscalFormScreen::abrirLookupNcm() {
  QPointer<RegraFiscalFormScreen> self(this);
  runInBackground<QList<QVariantMap>>(
      this, [] { return IbsCbsRepository().listarAgrupadoPorNcm(); },
      [self](QList<QVariantMap> grupos, std::exception_ptr erro) {
        if (!self || erro) return;  // a failed read opens nothing
        auto* conteudo = new QWidget;
        conteudo->setFixedSize(520, 400);
        auto* v = new QVBoxLayout(conteudo);
        v->setContentsMargins(0, 0, 0, 0);
        AppTextField::Options o;
        o.hint = QStringLiteral("Digite o código NCM...");
        o.prefixIcon = QStringLiteral("search_rounded");
        auto* busca = new AppTextField(o);
        busca->setObjectName(QStringLiteral("buscaLookupNcm"));
        v->addWidget(busca);
        auto* lista = new QListWidget;
        lista->setObjectName(QStringLiteral("listaLookupNcm"));
        for (const auto& g : grupos) {
          const QString codigo = g.value(QStringLiteral("ncm_codigo")).toString();
          auto* item = new QListWidgetItem(codigo + QStringLiteral("\n") +
                                           QString::number(g.value(QStringLiteral("total_produtos")).toLongLong()) +
                                           QStringLiteral(" produtos vinculados"));
          // The visible text has two lines, code and product count, so the bare code is kept apart
          // for the filter and the click. Searching the text would also match digits of the count.
          item->setData(Qt::UserRole, codigo);
          lista->addItem(item);
        }
        v->addWidget(lista, 1);
        // Created without an action because the dialog needs the button in its options, while the
        // action needs the dialog; it is set once both exist.
        auto* fechar = AppButton::secondary(QStringLiteral("Fechar"), {});
        AppDialog::Options d;
        d.actions = {fechar};
        d.maxWidth = 560;
        auto* dialogo = new AppDialog(self, QStringLiteral("Pesquisar NCM"), conteudo, d);
        dialogo->setObjectName(QStringLiteral("lookupNcm"));
        QPointer<AppDialog> dlg = dialogo;
        fechar->setOnPressed([dlg] {
          if (dlg) dlg->close();
        });
        // The list is the context object of the connection, so the lambda stops being called when
        // the list is destroyed.
        QObject::connect(busca, &AppTextField::edited, lista, [lista](const QString& t) {
          const QString termo = t.trimmed();
          // Hides rows instead of removing them, so a shorter term brings them back. The term may
          // match anywhere in the code: "3021" finds "10063021". Empty text shows the full list.
          for (int i = 0; i < lista->count(); ++i)
            lista->item(i)->setHidden(!termo.isEmpty() &&
                                      !lista->item(i)->data(Qt::UserRole).toString().contains(termo));
        });
        QObject::connect(lista, &QListWidget::itemClicked, lista, [self, dlg](QListWidgetItem* item) {
          // Copied out before the dialog closes, since the item belongs to the list and may be
          // destroyed along with it.
          const QString codigo = item->data(Qt::UserRole).toString();
          if (dlg) dlg->close();
          if (self && !codigo.isEmpty()) self->adicionarNcm(codigo);
        });
        dialogo->openOver();
        emit self->lookupNcmAberto(dialogo);
      });
}
