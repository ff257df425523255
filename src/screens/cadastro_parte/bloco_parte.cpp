/*
 * Builds the shared pieces of a party form and runs its CEP and CNPJ look-ups. The state returned
 * by dados() outlives the widgets: coletar() copies the typed text into it, construir() makes a
 * new page from it, and montarPagina() sets that page under the form's layout. A look-up collects,
 * works in the background, collects again, merges the answer into the state and rebuilds with the
 * focus kept. Collecting has to come before each rebuild, or text typed since the last one is
 * lost. The free functions in BlocoParte lay out rows and columns, assemble page and footer, and
 * show the refusal dialog.
 */
#include "screens/cadastro_parte/bloco_parte.h"

#include <QApplication>
#include <QLineEdit>
#include <QTimer>

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "core/icons/material_icons.h"
#include "core/navigation/app_keyboard_navigation.h"
#include "core/utils/document_normalizer.h"
#include "core/utils/input_formatters.h"
#include "core/utils/mask_utils.h"
#include "core/utils/run_in_background.h"
#include "core/widgets/app_dialog.h"
#include "services/clientes/cep_service.h"
#include "widgets/blurred_popup.h"
#include "widgets/button/app_button.h"
#include "widgets/form/app_choice_fields.h"
#include "widgets/form/app_text_area.h"
#include "widgets/page/app_form_page.h"

// The weights are stretch factors: 4 and 1 share the free width about four fifths to one fifth.
// Top alignment keeps neighbours in place when one field grows taller than the other.
QWidget* BlocoParte::linha(const QList<QPair<QWidget*, int>>& itens) {
  auto* w = new QWidget;
  auto* h = new QHBoxLayout(w);
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(12);
  for (const auto& [widget, peso] : itens) h->addWidget(widget, peso, Qt::AlignTop);
  return w;
}

QWidget* BlocoParte::coluna(const QList<QWidget*>& itens) {
  auto* w = new QWidget;
  auto* v = new QVBoxLayout(w);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(14);
  for (QWidget* i : itens) v->addWidget(i);
  return w;
}

AppTextField::Options BlocoParte::opcoes(const QString& valor, const QString& rotulo, const QString& dica) {
  AppTextField::Options o;
  o.initialValue = valor;
  o.label = rotulo;
  o.hint = dica;
  return o;
}

CadastroParteForm::CadastroParteForm(ConsultasParte consultas, QString nomePrefixo, QWidget* parent)
    : QWidget(parent), consultas_(std::move(consultas)), nomePrefixo_(std::move(nomePrefixo)) {
  raiz_ = new QVBoxLayout(this);
  raiz_->setContentsMargins(0, 0, 0, 0);
}

CadastroParteForm::~CadastroParteForm() = default;

// Brings the state up to date with the fields on screen. State and city are not read here, because
// the handlers of linhaCidade() write them as they change, and the active flag is likewise written
// by its switch.
void CadastroParteForm::coletar() {
  DadosParte& e = dados();
  lerCampo("doc", e.doc);
  lerCampo("email", e.email);
  lerCampo("tel", e.tel);
  lerCampo("cep", e.cep);
  lerCampo("rua", e.rua);
  lerCampo("num", e.num);
  lerCampo("comp", e.comp);
  lerCampo("bairro", e.bairro);
  if (obs_) e.obs = obs_->text();
}

// A key with no field on the current page leaves `destino` as it is, so a form may omit any of the
// fields that coletar() asks for.
void CadastroParteForm::lerCampo(const char* chave, QString& destino) const {
  if (AppTextField* f = campos_.value(QLatin1String(chave))) destino = f->text();
}

// The page is hidden at once because deleteLater() only destroys it when control returns to the
// event loop, and until then it would share the layout with its successor. The deferral also lets
// a rebuild start inside a handler of one of the page's own widgets. Emptying the map keeps
// campo() and coletar() from reaching fields that are about to be destroyed.
void CadastroParteForm::recomecar() {
  if (pagina_) {
    pagina_->hide();
    pagina_->deleteLater();
  }
  campos_.clear();
}

// Registers the field under its key, which is how coletar(), campo() and the look-ups find it
// again. A key must be unique on a page, since a second insert replaces the first and that field
// would no longer be read. With the prefix "x_", the key "cep" names the widget "x_cep".
AppTextField* CadastroParteForm::texto(const char* chave, AppTextField::Options o) {
  auto* f = new AppTextField(std::move(o));
  if (!nomePrefixo_.isEmpty()) f->setObjectName(nomePrefixo_ + QLatin1String(chave));
  campos_.insert(QLatin1String(chave), f);
  return f;
}

// While the look-up runs the field gets the note and no button, so a page rebuilt in the meantime
// offers no second start.
void CadastroParteForm::comLupa(AppTextField* campo, bool buscando, const QString& dica, const QString& nome,
                                std::function<void()> buscar, const QString& nota) {
  if (buscando) {
    if (!nota.isEmpty()) campo->setNote(nota);
    return;
  }
  auto* lupa = AppButton::ghost(QStringLiteral("search"), {}, std::move(buscar));
  lupa->setToolTip(dica);
  lupa->setObjectName(nome);
  campo->setSuffixWidget(lupa);
}

// The look-up starts by itself once the text holds eight digits: "12345-678" normalizes to
// "12345678" and is sent, while "12345-67" waits. The magnifier runs it again for an unchanged
// CEP, and reads the text at the moment of the click.
AppTextField* CadastroParteForm::campoCep() {
  QPointer<CadastroParteForm> self(this);
  AppTextField::Options cep = BlocoParte::opcoes(dados().cep, QStringLiteral("CEP"), QStringLiteral("00000-000"));
  cep.formatters = {std::make_shared<CepInputFormatter>()};
  cep.onChanged = [self](const QString& t) {
    const QString d = DocumentNormalizer::normalizeDigits(t);
    if (self && d.size() == 8) self->buscarCep(d);
  };
  auto* campoCep = texto("cep", cep);
  comLupa(
      campoCep, buscandoCep_, QStringLiteral("Buscar endereço pelo CEP"), QStringLiteral("botaoBuscarCep"),
      [self] {
        // The field is fetched by key instead of captured, as a rebuild replaces the widget.
        if (self && self->campo("cep"))
          self->buscarCep(DocumentNormalizer::normalizeDigits(self->campo("cep")->text()));
      },
      QStringLiteral("Buscando endereço..."));
  return campoCep;
}

// Both handlers write straight into the state, so the pair needs no collecting before a rebuild.
CidadeEstadoRow* CadastroParteForm::linhaCidade(std::function<void()> aoLimparCidade,
                                                std::function<void(const CidadeModel&)> aoEscolher) {
  QPointer<CadastroParteForm> self(this);
  CidadeEstadoRow::Options row;
  row.uf = dados().estadoSigla;
  row.cidade = dados().cidadeNome;
  row.busca = consultas_.buscaCidades;
  row.onChanged = [self, aoLimparCidade](const std::optional<QString>& uf, const std::optional<QString>& cidade) {
    if (!self) return;
    DadosParte& e = self->dados();
    e.estadoSigla = uf.value_or(QString());
    e.cidadeNome = cidade.value_or(QString());
    // The municipality id belongs to the city that was chosen. Once the city is cleared the id has
    // to go too, or the state would pair an old id with no city. The caller's hook runs afterwards
    // and sees the id already gone.
    if (!cidade) {
      e.municipioId.reset();
      if (aoLimparCidade) aoLimparCidade();
    }
  };
  row.onCidadeEscolhida = [self, aoEscolher](const CidadeModel& c) {
    if (!self) return;
    self->dados().municipioId = c.id;
    if (aoEscolher) aoEscolher(c);
  };
  cidadeEstado_ = new CidadeEstadoRow(row);
  return cidadeEstado_;
}

// The empty widget of weight 2 beside the CEP holds that field to about a third of the row. Rows
// from `extras` come last, and they are made only after the address fields are registered.
QWidget* CadastroParteForm::colunaEndereco(const DicasEndereco& dicas, std::function<QList<QWidget*>()> extras,
                                           std::function<void()> aoLimparCidade,
                                           std::function<void(const CidadeModel&)> aoEscolher) {
  const DadosParte& e = dados();
  auto* cep = campoCep();
  auto* cidade = linhaCidade(std::move(aoLimparCidade), std::move(aoEscolher));
  QList<QWidget*> linhas{
      BlocoParte::linha({{cep, 1}, {new QWidget, 2}}), cidade,
      BlocoParte::linha({{texto("rua", BlocoParte::opcoes(e.rua, QStringLiteral("Logradouro / Rua"), dicas.rua)), 4},
                         {texto("num", BlocoParte::opcoes(e.num, QStringLiteral("Número"), dicas.num)), 1}}),
      BlocoParte::linha({{texto("bairro", BlocoParte::opcoes(e.bairro, QStringLiteral("Bairro"), dicas.bairro)), 1},
                         {texto("comp", BlocoParte::opcoes(e.comp, QStringLiteral("Complemento"), dicas.comp)), 1}})};
  if (extras) linhas << extras();
  return BlocoParte::coluna(linhas);
}

// dados() is not const, so this const method casts to reach it; the state is only read.
AppTextField::Options CadastroParteForm::opcoesTelefone(const QString& rotulo) const {
  AppTextField::Options tel =
      BlocoParte::opcoes(const_cast<CadastroParteForm*>(this)->dados().tel, rotulo, QStringLiteral("(00) 00000-0000"));
  tel.formatters = {std::make_shared<PhoneInputFormatter>()};
  tel.prefixIcon = QStringLiteral("phone");
  return tel;
}

AppTextField::Options CadastroParteForm::opcoesEmail(const QString& rotulo, const QString& dica) const {
  AppTextField::Options email = BlocoParte::opcoes(const_cast<CadastroParteForm*>(this)->dados().email, rotulo, dica);
  email.prefixIcon = QStringLiteral("mail");
  return email;
}

// The switch's callback must refer to the switch, which does not exist yet when the callback is
// built. The shared holder is filled right after construction. It holds a weak pointer, so the
// callback does not keep its own switch alive.
QWidget* CadastroParteForm::secaoStatus(const QString& titulo, const QString& rotulo, const QString& ativo,
                                        const QString& inativo, const QString& nome) {
  QPointer<CadastroParteForm> self(this);
  auto chave = std::make_shared<QPointer<AppSwitch>>();
  auto* s = new AppSwitch(
      dados().ativo,
      [self, chave](bool v) {
        if (!self) return;
        self->dados().ativo = v;
        if (*chave) (*chave)->setValue(v);
      },
      rotulo, ativo, inativo);
  *chave = s;
  s->setObjectName(nome);
  return new AppFormSection(titulo, s);
}

// The text area is not in `campos_`; coletar() reads it through `obs_`, which therefore has to
// point at the area of the current page.
QWidget* CadastroParteForm::secaoObservacoes(const QString& dica, const QString& detalhe) {
  AppTextArea::Options obs;
  obs.initialValue = dados().obs;
  obs.label = QStringLiteral("Observações Internas");
  obs.hint = dica;
  obs.minLines = 3;
  obs.maxLines = 3;
  obs_ = new AppTextArea(obs);
  return new AppFormSection(QStringLiteral("OBSERVAÇÕES"), obs_, detalhe);
}

// `r` is taken by value, so setting the cancel action and the busy flag leaves the caller's footer
// description alone. Passing `salvando_` on makes a page rebuilt during a save come up with a busy
// footer.
void CadastroParteForm::montarPagina(const AppPageHeader::Options& h, const QList<QWidget*>& secoes, RodapeCadastro r) {
  QPointer<CadastroParteForm> self(this);
  r.cancelar = [self] {
    if (self) self->voltar();
  };
  r.salvando = salvando_;
  rodape_ = BlocoParte::montarPagina(this, raiz_, h, secoes, r, pagina_);
}

void CadastroParteForm::buscarCep(const QString& digitos) {
  // Both tests are needed: "12345-67" is eight characters long but normalizes to seven digits, so
  // the length alone would let it through.
  if (digitos.size() != 8 || DocumentNormalizer::normalizeDigits(digitos) != digitos) return;
  coletar();
  // campoCep() reads this flag, so a page rebuilt before the answer shows the note again. The line
  // after it covers the field already on screen.
  buscandoCep_ = true;
  if (AppTextField* f = campo("cep")) f->setNote(QStringLiteral("Buscando endereço..."));
  // Address and timeout are resolved here and captured by value, so the background work touches no
  // member of the form.
  const QString base = consultas_.cepBaseUrl ? consultas_.cepBaseUrl() : QString();
  const int tempo = consultas_.cepTimeout ? consultas_.cepTimeout() : CepService::kTimeoutPadrao;
  QPointer<CadastroParteForm> self(this);
  runInBackground<std::optional<CepEndereco>>(
      this, [base, digitos, tempo] { return CepService::consultar(base, digitos, tempo); },
      [self](std::optional<CepEndereco> r, std::exception_ptr erro) {
        if (!self) return;
        self->buscandoCep_ = false;
        // Collects a second time, since the user may have typed during the wait. Without it the
        // merge below would judge old values and the rebuild would put them back on screen.
        self->coletar();
        if (r) {
          DadosParte& e = self->dados();
          self->preencherDaConsulta(QStringLiteral("rua"), e.rua, r->logradouro);
          self->preencherDaConsulta(QStringLiteral("bairro"), e.bairro, r->bairro);
          // the state and city are the CEP's own, over a default or a previous choice
          if (r->uf) e.estadoSigla = *r->uf;
          if (r->localidade) e.cidadeNome = *r->localidade;
          self->reconstruirMantendoFoco();
        } else if (AppTextField* f = self->campo("cep")) {
          // not reached is not "not found"; either way what was typed stays
          f->setNote(CepService::textoSemEndereco(erro));
        }
      });
}

void CadastroParteForm::consultarCnpj(const QString& doc, const QString& erroPrefixo, const QString& sucesso,
                                      std::function<void(const ReceitaWsEmpresa&)> aplicar) {
  // Saves what is typed before the wait, so a rebuild during the look-up does not lose it.
  coletar();
  buscandoCnpj_ = true;
  if (AppTextField* f = campo("doc")) f->setNote(QStringLiteral("Consultando CNPJ..."));
  // A copy of the function goes to the background task, which then does not depend on the form
  // still existing.
  auto consultar = consultas_.consultarCnpj;
  QPointer<CadastroParteForm> self(this);
  runInBackground<ReceitaWsEmpresa>(
      this, [consultar, doc] { return consultar(doc); },
      [self, erroPrefixo, sucesso, aplicar](ReceitaWsEmpresa r, std::exception_ptr erro) {
        if (!self) return;
        self->buscandoCnpj_ = false;
        self->coletar();
        if (erro) {
          // fill by hand: what was typed stays and the save is not blocked; said under the
          // field, as the look-up started on its own: a window would take what is typed next
          if (AppTextField* f = self->campo("doc")) f->setNote(erroPrefixo + describeException(erro));
          return;
        }
        // The form's own fields are filled before the shared ones, and both before the rebuild, so
        // a single construir() shows the whole answer.
        aplicar(r);
        DadosParte& e = self->dados();
        // The document takes the answer's CNPJ in its masked form without the check for user input
        // that the contact and address fields below go through.
        e.doc = MaskUtils::formatarCpfCnpj(r.cnpj);
        auto se = [&](const char* chave, QString& destino, const QString& valor) {
          self->preencherDaConsulta(QLatin1String(chave), destino, valor);
        };
        se("tel", e.tel, MaskUtils::formatarTelefone(DocumentNormalizer::normalizeDigits(r.telefone)));
        se("email", e.email, r.email);
        se("cep", e.cep, r.cep);
        se("rua", e.rua, r.logradouro);
        se("num", e.num, r.numero);
        se("comp", e.comp, r.complemento);
        se("bairro", e.bairro, r.bairro);
        // A blank state or city in the answer keeps the present one.
        if (!r.uf.trimmed().isEmpty()) e.estadoSigla = r.uf.trimmed();
        if (!r.cidade.trimmed().isEmpty()) e.cidadeNome = r.cidade.trimmed();
        self->reconstruirMantendoFoco();
        // The note is set after the rebuild and on a newly fetched field; set earlier, it would
        // disappear with the old page.
        if (AppTextField* f = self->campo("doc")) f->setNote(sucesso);
      });
}

// The focus is recorded from the old fields and given back through `campos_`, which by then holds
// the new ones under the same keys.
void CadastroParteForm::reconstruirMantendoFoco() {
  const AppPreenchimentoConsulta::FocoGuardado foco = AppPreenchimentoConsulta::guardarFoco(campos_);
  construir();
  AppPreenchimentoConsulta::devolverFoco(foco, campos_);
}

// `gravar` runs to its end inside this call and its result is passed on. The flag is kept beside
// the footer's own state so that a page built during the save also starts busy. `rodape_` is read
// again afterwards, as such a rebuild replaces the footer.
bool CadastroParteForm::gravando(const std::function<bool()>& gravar) {
  salvando_ = true;
  if (rodape_) rodape_->setSaving(true);
  const bool ok = gravar();
  salvando_ = false;
  if (rodape_) rodape_->setSaving(false);
  return ok;
}

// Nothing is changed by showing the refusal; `inativar` runs only from the inactivate button.
void BlocoParte::recusarComInativacao(QWidget* janela, const OperationPolicyDecision& d, const RecusaExclusao& t,
                                      std::function<void()> inativar) {
  auto* conteudo = new QWidget;
  auto* v = new QVBoxLayout(conteudo);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(10);
  auto* principal = new QLabel(t.principal);
  principal->setStyleSheet(QStringLiteral("font-weight:700; color:#0F172A;"));
  // With message "A" and reason "B", `mensagemPrimeiro` shows "A", and otherwise "B" is shown.
  // Each stands in for the other when it is missing: an empty message gives way to the reason, an
  // absent reason to the message.
  auto* motivo = new QLabel(t.mensagemPrimeiro && !d.message.isEmpty() ? d.message
                            : t.mensagemPrimeiro                       ? d.reason.value_or(QString())
                                                                       : d.reason.value_or(d.message));
  motivo->setObjectName(QStringLiteral("motivoRecusa"));
  motivo->setWordWrap(true);
  motivo->setStyleSheet(QStringLiteral("color:#475569;"));
  if (t.iconeAviso) {
    auto* topo = new QHBoxLayout;
    auto* icone = new QLabel(MaterialIcons::glyph(QStringLiteral("warning_amber")));
    icone->setFont(MaterialIcons::font(32));
    icone->setStyleSheet(QStringLiteral("color:#D97706;"));
    topo->addWidget(icone, 0, Qt::AlignTop);
    auto* textos = new QVBoxLayout;
    textos->addWidget(principal);
    textos->addWidget(motivo);
    topo->addLayout(textos, 1);
    v->addLayout(topo);
  } else {
    v->addWidget(principal);
    v->addWidget(motivo);
  }
  if (!d.dependencies.isEmpty()) {
    auto* lista = new QFrame;
    lista->setObjectName(t.nomeLista);
    // The selector is the frame's object name, so background and border stay on the frame. A
    // QFrame selector would also match the labels inside, as QLabel derives from it.
    lista->setStyleSheet(QLatin1Char('#') + t.nomeLista +
                         QStringLiteral("{background:#F8FAFC; border:1px solid #E2E8F0; border-radius:8px;}"));
    auto* lv = new QVBoxLayout(lista);
    for (const QString& r : d.dependencies) {
      if (t.dependenciaEmLinha) {
        auto* l = new QLabel(MaterialIcons::glyph(QStringLiteral("link")) + QStringLiteral("  ") + r);
        QFont fonte = l->font();
        // One label holds both glyph and text: the normal family comes first for the text, and the
        // icon family supplies the glyph that the first one lacks.
        fonte.setFamilies({fonte.family(), MaterialIcons::family()});
        l->setFont(fonte);
        l->setStyleSheet(QStringLiteral("color:#334155;"));
        lv->addWidget(l);
        continue;
      }
      auto* linhaDep = new QHBoxLayout;
      auto* ic = new QLabel(MaterialIcons::glyph(QStringLiteral("link")));
      ic->setFont(MaterialIcons::font(16));
      ic->setStyleSheet(QStringLiteral("color:#64748B;"));
      auto* l = new QLabel(r);
      l->setObjectName(QStringLiteral("dependencia"));
      l->setStyleSheet(QStringLiteral("color:#334155;"));
      linhaDep->addWidget(ic);
      linhaDep->addWidget(l, 1);
      lv->addLayout(linhaDep);
    }
    v->addWidget(lista);
  }
  // The buttons start with empty handlers because the dialog takes them in its options and so has
  // to be created after them. The real handlers are set once there is a dialog to close.
  auto* voltarBtn = AppButton::secondary(QStringLiteral("Voltar"), [] {});
  auto* inativarBtn = AppButton::primary(t.rotuloInativar, [] {});
  if (!t.nomeBotao.isEmpty()) inativarBtn->setObjectName(t.nomeBotao);
  inativarBtn->setBackgroundColor(QColor(0xD9, 0x77, 0x06));
  AppDialog::Options o;
  o.actions = {voltarBtn, inativarBtn};
  o.maxWidth = 520;
  auto* dlg = new AppDialog(janela, t.titulo, conteudo, o);
  dlg->setObjectName(t.nomeDialogo);
  dlg->setAttribute(Qt::WA_DeleteOnClose);
  // The dialog deletes itself on closing, so the handlers hold it weakly.
  QPointer<AppDialog> ref(dlg);
  voltarBtn->setOnPressed([ref] {
    if (ref) ref->reject();
  });
  inativarBtn->setOnPressed([ref, inativar] {
    // The dialog is closed before the inactivation starts, so whatever that step shows does not
    // open over the refusal.
    if (ref) ref->accept();
    inativar();
  });
  dlg->openOver();
}

// Save exists only for an editable record, and delete only for one that is both editable and
// stored; otherwise the footer keeps its cancel action alone. The callbacks are copied out of `r`,
// which need not outlive this call, and do nothing once `dono` is gone.
AppFormFooter* BlocoParte::montarPagina(QWidget* dono, QVBoxLayout* raiz, const AppPageHeader::Options& h,
                                        const QList<QWidget*>& secoes, const RodapeCadastro& r,
                                        QPointer<QWidget>& pagina) {
  QPointer<QWidget> self(dono);
  AppFormFooter::Options f;
  f.onCancel = [self, c = r.cancelar] {
    if (self && c) c();
  };
  if (r.editavel) {
    f.saveLabel = r.novo ? r.rotuloCadastrar : QStringLiteral("Salvar Alterações");
    f.onSave = [self, s = r.salvar] {
      if (self && s) s();
    };
    if (!r.novo) {
      f.onDelete = [self, e = r.excluir] {
        if (self && e) e();
      };
      f.deleteLabel = r.rotuloExcluir;
    }
  }
  f.isSaving = r.salvando;
  auto* rodape = new AppFormFooter(f);

  AppFormPage::Options p;
  p.header = new AppPageHeader(h);
  p.children = secoes;
  p.footer = rodape;
  p.width = AppFormWidth::compact;
  // The page gets the same save handler as the footer button, so both ways of saving run the same
  // code.
  if (r.editavel) p.onSave = f.onSave;
  auto* nova = new AppFormPage(p, dono);
  pagina = nova;
  raiz->addWidget(nova);
  return rodape;
}
