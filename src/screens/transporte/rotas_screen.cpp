/*
 * Edits and lists transport routes: two end cities with their states, the states crossed in
 * between and a distance. The form's state lives in members, not in its widgets: the setters
 * change the ends, the path or the errors and then call atualizar(), which rewrites the pickers,
 * messages, path section and summary. States and cities are picked in one shared search dialog,
 * fed by the filters of SeletoresLocalidade. On saving, validar() collects the errors and montar()
 * turns the members into a model. The list page reads the routes from the repository and shapes
 * the rows and totals.
 */
#include "screens/transporte/rotas_screen.h"
#include "core/widgets/rotulos_texto_simples.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QResizeEvent>
#include <QVBoxLayout>

#include "core/app_exception.h"
#include "core/utils/log.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_toast.h"
#include "repositories/cidade_repository.h"
#include "repositories/rota_repository.h"
#include "screens/transporte/cadastro_transporte_kit.h"
#include "widgets/blurred_popup.h"
#include "widgets/button/app_button.h"
#include "widgets/form/app_choice_fields.h"
#include "widgets/form/app_search_field.h"
#include "widgets/form/app_text_field.h"
#include "widgets/list/app_data_table.h"
#include "widgets/list/app_filter_row.h"
#include "widgets/list/app_list_bars.h"
#include "widgets/list/app_list_page.h"
#include "widgets/page/app_form_page.h"
#include "widgets/page/app_list_form_stack.h"
#include "widgets/page/app_page_header.h"

namespace ct = CadastroTransporte;

namespace {

QLabel* rtTexto(const QString& t, const char* estilo = "color:#475569;") {
  auto* l = new QLabel(t);
  l->setWordWrap(true);
  l->setStyleSheet(QString::fromLatin1(estilo));
  return l;
}

QWidget* rtColuna(const QList<QWidget*>& itens) {
  auto* w = new QWidget;
  auto* v = new QVBoxLayout(w);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(10);
  for (QWidget* i : itens) v->addWidget(i);
  return w;
}

// A city without a code gives an empty text, so callers can place the result in a sentence without
// unwrapping the optional.
QString rtCodigo(const CidadeModel& c) { return c.codigoIbge ? QString::number(*c.codigoIbge) : QString(); }

// a picked list inside a small dialog: search field on top, one row per entry
AppDialog* rtDialogoLista(QWidget* contexto, const QString& titulo, const QString& subtitulo, const QString& dica,
                          std::function<QList<QPair<QString, QString>>(const QString&)> itens, const QString& vazio,
                          std::function<void(const QString&)> escolhido) {
  auto* corpo = new QWidget;
  auto* v = new QVBoxLayout(corpo);
  v->setContentsMargins(0, 0, 0, 0);
  AppTextField::Options o;
  o.hint = dica;
  o.autofocus = true;
  o.prefixIcon = QStringLiteral("search");
  auto* busca = new AppTextField(o);
  busca->setObjectName(QStringLiteral("busca"));
  auto* lista = new QListWidget;
  lista->setObjectName(QStringLiteral("opcoes"));
  lista->setMinimumHeight(280);
  auto* nada = rtTexto(vazio, "color:#64748B; padding:16px;");
  nada->setObjectName(QStringLiteral("vazio"));
  v->addWidget(busca);
  v->addWidget(lista);
  v->addWidget(nada);
  // Rebuilds the rows for a search text. The visible label is only for reading; the value kept
  // under Qt::UserRole is what reaches escolhido, so labels may change freely without affecting
  // the choice.
  auto preencher = [lista, nada, itens](const QString& q) {
    lista->clear();
    for (const auto& [valor, rotulo] : itens(q)) {
      auto* it = new QListWidgetItem(rotulo, lista);
      it->setData(Qt::UserRole, valor);
    }
    // List and empty note are shown in turn, never together: no rows leaves only the note.
    nada->setVisible(lista->count() == 0);
    lista->setVisible(lista->count() > 0);
  };
  // The first fill, with an empty search, shows all the entries before the user types.
  preencher({});
  // lista is the context object, so the connection ends when the list is destroyed. The lambda
  // holds bare pointers to lista and nada, which live in the same dialog body.
  QObject::connect(busca, &AppTextField::edited, lista, preencher);
  // The button is made without a handler because its handler needs the dialog, and the dialog
  // needs the button among its actions. The handler is attached below, once both exist.
  auto* cancelar = AppButton::secondary(QStringLiteral("Cancelar"), {});
  AppDialog::Options d;
  d.subtitle = subtitulo;
  d.actions = {cancelar};
  d.maxWidth = 480;
  auto* dialogo = new AppDialog(contexto->window(), titulo, corpo, d);
  // The dialog deletes itself when closed, which is why the handlers below reach it through a
  // QPointer.
  dialogo->setAttribute(Qt::WA_DeleteOnClose);
  QPointer<AppDialog> dp(dialogo);
  cancelar->setOnPressed([dp] {
    if (dp) dp->reject();
  });
  QObject::connect(lista, &QListWidget::itemClicked, dialogo, [dp, escolhido](QListWidgetItem* it) {
    // The value is copied out before the dialog is accepted, since closing leads to the deletion
    // of the list and its items. The choice is passed on last, after the dialog has been closed.
    const QString valor = it->data(Qt::UserRole).toString();
    if (dp) dp->accept();
    escolhido(valor);
  });
  dialogo->openOver();
  return dialogo;
}

}  // namespace

namespace SeletoresLocalidade {

// Excluded states are matched by their exact code, while the search ignores case and looks inside
// code, name and region: "pa" finds PA and also Paraná. A blank search keeps every state that is
// not excluded.
QList<EstadoModel> estadosDisponiveis(const QSet<QString>& excluidas, const QString& busca) {
  const QString q = busca.trimmed().toLower();
  QList<EstadoModel> out;
  for (const EstadoModel& e : BrasilLocalidades::estados()) {
    if (excluidas.contains(e.sigla)) continue;
    if (!q.isEmpty() && !e.sigla.toLower().contains(q) && !e.nome.toLower().contains(q) &&
        !e.regiao.toLower().contains(q))
      continue;
    out << e;
  }
  return out;
}

// Matches part of the name or part of the IBGE code, so "1501" finds a city with code 1501402. A
// city without a code can be found by name only. The order of the input is kept.
QList<CidadeModel> filtrarCidades(const QList<CidadeModel>& cidades, const QString& busca) {
  const QString q = busca.trimmed().toLower();
  if (q.isEmpty()) return cidades;
  QList<CidadeModel> out;
  for (const CidadeModel& c : cidades)
    if (c.nome.toLower().contains(q) || (c.codigoIbge && QString::number(*c.codigoIbge).contains(q))) out << c;
  return out;
}

}  // namespace SeletoresLocalidade

// ---------------------------------------------------------------- form

RotaFormPage::RotaFormPage(std::optional<RotaModel> rota, RotasDependencias deps, std::function<void()> sair,
                           std::function<void()> fechar, QWidget* parent)
    : CadastroTransporteForm(std::move(rota), std::move(deps), std::move(sair), std::move(fechar), parent) {
  QPointer<RotaFormPage> self(this);
  const bool novo = !original_;
  QString distanciaInicial;
  if (original_) {
    const RotaModel& r = *original_;
    // Whole distances are shown without decimals: 220.0 survives the trip through qint64 unchanged
    // and gives "220", while 220.5 does not and gives "220.5". Zero or less leaves the field
    // empty.
    if (r.distanciaKm > 0)
      distanciaInicial = r.distanciaKm == static_cast<double>(static_cast<qint64>(r.distanciaKm))
                             ? QString::number(static_cast<qint64>(r.distanciaKm))
                             : QString::number(r.distanciaKm);
    // Turns a blank state into "no value" and the rest into trimmed capitals, so " pa" becomes
    // "PA". The comparisons in the setters and in validar() count on this form.
    auto uf = [](const QString& u) {
      const QString t = u.trimmed().toUpper();
      return t.isEmpty() ? std::nullopt : std::optional<QString>(t);
    };
    origemUf_ = uf(r.origemUf);
    destinoUf_ = uf(r.destinoUf);
    percurso_ = r.ufsPercurso;
    // A stored name counts as typed. Otherwise picking another city on an existing route would
    // replace its name with a suggestion.
    nomeDigitado_ = true;
    // Builds a city from what the route itself stores, so the form can show both ends before, or
    // without, a hit in the city register. An empty name yields no city.
    auto provisorio = [](const QString& nome, const std::optional<QString>& u, const std::optional<qint64>& codigo) {
      std::optional<CidadeModel> c;
      if (nome.isEmpty()) return c;
      c = CidadeModel{codigo, u.value_or(QString()), nome, codigo, {}};
      return c;
    };
    origem_ = provisorio(r.origemMunicipioNome, origemUf_, r.origemMunicipioId);
    destino_ = provisorio(r.destinoMunicipioNome, destinoUf_, r.destinoMunicipioId);
    // The register's entry replaces the provisional city only when one is found. A miss or an
    // exception leaves the provisional one in place, and the form still opens.
    try {
      const CidadeRepository cidades(ct::banco(deps_.database));
      if (origem_ && origemUf_)
        if (auto c = cidades.encontrarPorNomeEUf(origem_->nome, *origemUf_)) origem_ = c;
      if (destino_ && destinoUf_)
        if (auto c = cidades.encontrarPorNomeEUf(destino_->nome, *destinoUf_)) destino_ = c;
    } catch (const std::exception& e) {
      Log::warn(QStringLiteral("[RotasScreen] Erro ao carregar cidades originais: ") + QString::fromUtf8(e.what()));
    }
  }

  AppTextField::Options n;
  n.label = QStringLiteral("Nome da Rota");
  n.isRequired = true;
  n.initialValue = original_ ? original_->descricao : QString();
  n.hint = QStringLiteral("Ex: BELÉM → BRAGANÇA");
  n.note = QStringLiteral("Use um nome fácil de reconhecer. Sugerido automaticamente ao selecionar origem e destino.");
  n.onChanged = [self](const QString& t) {
    if (self) self->aoDigitarNome(t);
  };
  nome_ = new AppTextField(n);
  nome_->setObjectName(QStringLiteral("nome"));
  AppTextField::Options d;
  d.label = QStringLiteral("Distância Estimada (km)");
  d.initialValue = distanciaInicial;
  d.hint = QStringLiteral("Ex: 220");
  d.note = QStringLiteral("Preenchimento opcional.");
  d.onChanged = [self](const QString& t) {
    if (self) self->aoDigitarDistancia(t);
  };
  distancia_ = new AppTextField(d);
  distancia_->setObjectName(QStringLiteral("distancia"));

  // Builds the state dropdown for either end; the function passed in decides which setter receives
  // the choice.
  auto ufCampo = [](const QString& rotulo, const std::optional<QString>& valor, std::function<void(const QString&)> f) {
    AppDropdown::Options o;
    o.label = rotulo;
    o.isRequired = true;
    o.hint = QStringLiteral("Selecione a UF");
    for (const EstadoModel& e : BrasilLocalidades::estados())
      o.items.append({e.sigla, e.sigla + QStringLiteral(" — ") + e.nome, {}});
    // Preselects only a known code written in capitals, the form the dropdown's items use. For
    // another value the field stays on its hint.
    if (valor && BrasilLocalidades::obterEstadoPorSigla(*valor) && *valor == valor->toUpper()) o.value = *valor;
    o.onChanged = [f](const QVariant& v) {
      if (v.isValid()) f(v.toString());
    };
    return new AppDropdown(o);
  };
  // The city field cannot be typed in: a tap opens the search, and its text is written by
  // atualizar(). The origem flag tells the search which end it is choosing for.
  auto cidadeCampo = [self](const QString& rotulo, const QString& ajuda, bool origem) {
    AppTextField::Options o;
    o.label = rotulo;
    o.isRequired = true;
    o.readOnly = true;
    o.note = ajuda;
    o.prefixIcon = QStringLiteral("location_city");
    o.onTap = [self, origem] {
      if (self) self->abrirBuscaMunicipio(origem);
    };
    return new AppTextField(o);
  };
  ufOrigem_ = ufCampo(QStringLiteral("UF de Origem"), origemUf_, [self](const QString& u) {
    if (self) self->setOrigemUf(u);
  });
  ufOrigem_->setObjectName(QStringLiteral("ufOrigem"));
  cidadeOrigem_ =
      cidadeCampo(QStringLiteral("Município de Origem"), QStringLiteral("Cidade onde o transporte começa."), true);
  cidadeOrigem_->setObjectName(QStringLiteral("municipioOrigem"));
  ufDestino_ = ufCampo(QStringLiteral("UF de Destino"), destinoUf_, [self](const QString& u) {
    if (self) self->setDestinoUf(u);
  });
  ufDestino_->setObjectName(QStringLiteral("ufDestino"));
  cidadeDestino_ =
      cidadeCampo(QStringLiteral("Município de Destino"), QStringLiteral("Cidade onde o transporte termina."), false);
  cidadeDestino_->setObjectName(QStringLiteral("municipioDestino"));
  // The messages for the two states stand in labels of their own below the dropdowns; atualizar()
  // fills them and hides them when there is no error.
  erroUfOrigem_ = rtTexto({}, "color:#DC2626;");
  erroUfDestino_ = rtTexto({}, "color:#DC2626;");

  auto* percurso = new QWidget;
  // Only the empty box is made here. Its contents are rebuilt by atualizar(), which needs this
  // layout to exist.
  percursoCaixa_ = new QVBoxLayout(percurso);
  percursoCaixa_->setContentsMargins(0, 0, 0, 0);

  QList<QWidget*> secoes;
  secoes << new AppFormSection(QStringLiteral("IDENTIFICAÇÃO DA ROTA"), ct::linha({{nome_, 3}, {distancia_, 1}}),
                               QStringLiteral("Defina o nome de identificação interna e a distância estimada"));
  secoes << new AppFormSection(
      QStringLiteral("ORIGEM E DESTINO"),
      rtColuna({rico(rtTexto(QStringLiteral("<b>Ponto de Origem (Partida)</b> • Início do transporte"))),
                ct::linha({{rtColuna({ufOrigem_, erroUfOrigem_}), 1}, {cidadeOrigem_, 2}}),
                rtTexto(QStringLiteral("↓"), "color:#94A3B8; font-size:18px;"),
                rico(rtTexto(QStringLiteral("<b>Ponto de Destino (Chegada)</b> • Fim do transporte"))),
                ct::linha({{rtColuna({ufDestino_, erroUfDestino_}), 1}, {cidadeDestino_, 2}})}),
      QStringLiteral("Selecione primeiro o estado (UF) e depois o município correspondente"));
  secoes << new AppFormSection(QStringLiteral("PERCURSO INTERMEDIÁRIO (MDF-e)"), percurso,
                               QStringLiteral("Selecione os estados pelos quais o veículo passará entre a origem e o "
                                              "destino."));

  resumo_ = rtTexto({}, "color:#0F172A;");
  resumo_->setObjectName(QStringLiteral("resumoRota"));
  // The summary is composed as HTML, so text that comes from the user or from records is escaped
  // in atualizar() before it goes in.
  resumo_->setTextFormat(Qt::RichText);
  auto* cartaoResumo = new AppFormSection(QStringLiteral("Resumo da Rota"), resumo_);
  guia_ = new AppFormSection(
      QStringLiteral("Orientações Úteis (MDF-e)"),
      rtTexto(QStringLiteral(
          "• <b>Origem e Destino:</b> Determinam a UF de início (&lt;UFIni&gt;) e a UF de fim (&lt;UFFim&gt;) na "
          "SEFAZ.<br>• <b>Percurso Intermediário:</b> Obrigatório apenas quando o veículo transitar por estados não "
          "limítrofes entre origem e destino.<br>• <b>Ordem de Passagem:</b> A lista de UFs deve seguir a sequência "
          "geográfica real que o caminhão percorrerá.")));
  guia_->setObjectName(QStringLiteral("orientacoesMdfe"));
  lateral_ = rtColuna({cartaoResumo, guia_});
  lateral_->setFixedWidth(360);

  AppPageHeader::Options h;
  h.title = novo ? QStringLiteral("Nova Rota") : QStringLiteral("Editar Rota");
  h.subtitle =
      QStringLiteral("Transporte > Rotas & Percursos > ") + (novo ? QStringLiteral("Nova") : QStringLiteral("Editar"));
  // Back and Cancel share this handler and leave in the same way. sair_ is tested first because
  // calling an empty std::function throws.
  h.onBack = [self] {
    if (self && self->sair_) self->sair_();
  };
  h.backInTitle = true;
  AppFormFooter::Options f;
  f.onCancel = h.onBack;
  f.saveLabel = novo ? QStringLiteral("Cadastrar Rota") : QStringLiteral("Salvar Alterações");
  f.onSave = [self] {
    if (self) self->salvar();
  };
  // Without a record there is nothing to delete, so a new route gets neither the handler nor the
  // label.
  if (!novo) {
    f.onDelete = [self] {
      if (self) self->excluir();
    };
    f.deleteLabel = QStringLiteral("Excluir Rota");
  }
  rodape_ = new AppFormFooter(f);

  auto* corpo = new QWidget;
  auto* linha = new QHBoxLayout(corpo);
  linha->setContentsMargins(0, 0, 0, 0);
  linha->setSpacing(16);
  linha->addWidget(rtColuna(secoes), 1, Qt::AlignTop);
  linha->addWidget(lateral_, 0, Qt::AlignTop);
  AppFormPage::Options p;
  p.header = new AppPageHeader(h);
  p.children = {corpo};
  p.footer = rodape_;
  // The page receives the same save handler as the footer button, so both ways of saving run
  // salvar().
  p.onSave = f.onSave;
  auto* raiz = new QVBoxLayout(this);
  raiz->setContentsMargins(0, 0, 0, 0);
  raiz->addWidget(new AppFormPage(p, this));
  // Must stay last: atualizar() writes to the name, distance, city, error, path and summary
  // widgets without testing their pointers.
  atualizar();
}

RotaFormPage::~RotaFormPage() = default;

QString RotaFormPage::nome() const { return nome_->text(); }
QString RotaFormPage::erro(const QString& campo) const { return erros_.value(campo); }
// isVisibleTo() tells whether the guidance would show once the form itself is shown, so the answer
// also holds while the form is not on screen.
bool RotaFormPage::guiaVisivel() const { return guia_ && guia_->isVisibleTo(this); }

void RotaFormPage::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  // narrow: the summary follows the sections and the guidance is left out
  const bool largo = e->size().width() >= 960;
  // The guidance is shown from a width of 960 upwards.
  if (guia_) guia_->setVisible(largo);
  // The side column stays beside the sections at any width and only gets narrower: at 1200 it
  // takes 360, at 900 a third, 300, and at 600 the third would be 200, so the minimum of 240
  // applies.
  if (lateral_) lateral_->setFixedWidth(largo ? 360 : qMax(240, e->size().width() / 3));
}

// Calls the typing handler itself, so a name set from code counts as typed whether or not
// setText() reports the change.
void RotaFormPage::setNome(const QString& nome) {
  nome_->setText(nome);
  aoDigitarNome(nome);
}

void RotaFormPage::setDistancia(const QString& texto) {
  distancia_->setText(texto);
  aoDigitarDistancia(texto);
}

// typing sets the typed-name flag (an emptied name takes suggestions again); a suggestion
// is not typing
void RotaFormPage::aoDigitarNome(const QString& t) {
  // While sugerirNome() writes the field, a change reported from there must not set nomeDigitado_;
  // otherwise the first suggestion would block all later ones.
  if (sugerindo_) return;
  nomeDigitado_ = !t.trimmed().isEmpty();
  if (!t.trimmed().isEmpty()) erros_.remove(QStringLiteral("nome"));
  atualizar();
}

// The text is not judged while it is being typed. Only the old error goes away; the number is read
// again in validar() and montar().
void RotaFormPage::aoDigitarDistancia(const QString&) {
  erros_.remove(QStringLiteral("distancia"));
  atualizar();
}

// Keeps the rule that an end state is not also an intermediate one. removeAll() also drops
// repeated entries that a stored route may bring.
void RotaFormPage::tirarDoPercurso(const std::optional<QString>& uf) {
  if (uf && !uf->isEmpty()) percurso_.removeAll(*uf);
}

// Changes the origin state and whatever depends on it. origemUf_ is assigned before the dropdown
// is set, so if the dropdown reports that change back here, the equality test at the top ends the
// round.
void RotaFormPage::setOrigemUf(const std::optional<QString>& uf) {
  if (uf == origemUf_) return;
  origemUf_ = uf;
  // A city of another state cannot stay: with a city of PA chosen, switching to MA clears it,
  // while a city that already belongs to the new state is kept.
  if (origem_ && (!uf || origem_->estadoSigla.toUpper() != *uf)) origem_.reset();
  erros_.remove(QStringLiteral("origemUf"));
  erros_.remove(QStringLiteral("origem"));
  if (uf) tirarDoPercurso(uf);
  if (ufOrigem_) ufOrigem_->setValue(uf ? QVariant(*uf) : QVariant());
  sugerirNome();
  atualizar();
}

// The destination twin of setOrigemUf(), with the same order of steps. The two ends are not
// compared with each other, so a route may begin and end in one state.
void RotaFormPage::setDestinoUf(const std::optional<QString>& uf) {
  if (uf == destinoUf_) return;
  destinoUf_ = uf;
  if (destino_ && (!uf || destino_->estadoSigla.toUpper() != *uf)) destino_.reset();
  erros_.remove(QStringLiteral("destinoUf"));
  erros_.remove(QStringLiteral("destino"));
  if (uf) tirarDoPercurso(uf);
  if (ufDestino_) ufDestino_->setValue(uf ? QVariant(*uf) : QVariant());
  sugerirNome();
  atualizar();
}

// The city decides the state here, the reverse of setOrigemUf(). Both members are set before the
// dropdown, so a change reported back finds the state already equal and does not clear the city.
void RotaFormPage::escolherOrigem(const CidadeModel& c) {
  origem_ = c;
  origemUf_ = c.estadoSigla.toUpper();
  if (ufOrigem_) ufOrigem_->setValue(*origemUf_);
  erros_.remove(QStringLiteral("origemUf"));
  erros_.remove(QStringLiteral("origem"));
  tirarDoPercurso(origemUf_);
  sugerirNome();
  atualizar();
}

void RotaFormPage::escolherDestino(const CidadeModel& c) {
  destino_ = c;
  destinoUf_ = c.estadoSigla.toUpper();
  if (ufDestino_) ufDestino_->setValue(*destinoUf_);
  erros_.remove(QStringLiteral("destinoUf"));
  erros_.remove(QStringLiteral("destino"));
  // Choosing a city in a state that was on the path takes that state out: with the path MA, PI and
  // a destination in PI, the path becomes MA.
  tirarDoPercurso(destinoUf_);
  sugerirNome();
  atualizar();
}

// Needs both cities and a name the user has not typed. A suggestion leaves nomeDigitado_ false, so
// changing one city later replaces the earlier suggestion, while a typed name stays.
void RotaFormPage::sugerirNome() {
  if (nomeDigitado_ || !origem_ || !destino_) return;
  const QString a = origem_->nome.trimmed(), b = destino_->nome.trimmed();
  if (a.isEmpty() || b.isEmpty()) return;
  // The flag must enclose setText(), so that aoDigitarNome() can tell this write from typing.
  sugerindo_ = true;
  nome_->setText(a.toUpper() + QStringLiteral(" → ") + b.toUpper());
  sugerindo_ = false;
}

// Collects what may not be added to the path: the states already on it and both ends. The picker
// uses it to hide entries and adicionarUfPercurso() to refuse them.
QSet<QString> RotaFormPage::ufsExcluidas() const {
  QSet<QString> s(percurso_.begin(), percurso_.end());
  if (origemUf_ && !origemUf_->isEmpty()) s.insert(*origemUf_);
  if (destinoUf_ && !destinoUf_->isEmpty()) s.insert(*destinoUf_);
  return s;
}

// Normalises before testing, so " ma" is refused when MA is already on the path. A refused state
// changes nothing and shows no message.
void RotaFormPage::adicionarUfPercurso(const QString& uf) {
  const QString u = uf.trimmed().toUpper();
  if (u.isEmpty() || ufsExcluidas().contains(u)) return;
  percurso_ << u;
  atualizar();
}

void RotaFormPage::removerUfPercurso(int i) {
  if (i < 0 || i >= percurso_.size()) return;
  percurso_.removeAt(i);
  atualizar();
}

// The first entry has nowhere to go up, so index 0 is ignored along with those out of range.
void RotaFormPage::subirUfPercurso(int i) {
  if (i <= 0 || i >= percurso_.size()) return;
  percurso_.swapItemsAt(i, i - 1);
  atualizar();
}

void RotaFormPage::descerUfPercurso(int i) {
  // size() is signed, so on an empty path the limit is -1 and every index returns here before the
  // swap.
  if (i < 0 || i >= percurso_.size() - 1) return;
  percurso_.swapItemsAt(i, i + 1);
  atualizar();
}

// para is an insertion point counted while the entry is still in the list. Taking the entry out
// shifts what follows by one, hence the decrement when moving down: on MA, PI, CE, moving 0 to 2
// inserts at 1 and gives PI, MA, CE.
void RotaFormPage::reordenarUfPercurso(int de, int para) {
  if (de < 0 || de >= percurso_.size()) return;
  if (de < para) --para;
  const QString uf = percurso_.takeAt(de);
  // The target is limited to the shortened list, so a negative one goes to the front and one that
  // is too large goes to the end.
  percurso_.insert(qBound(0, para, static_cast<int>(percurso_.size())), uf);
  atualizar();
}

void RotaFormPage::abrirSeletorUf() {
  QPointer<RotaFormPage> self(this);
  // The exclusions are fixed when the dialog opens. adicionarUfPercurso() tests again when the
  // choice arrives, against the path as it is then.
  const QSet<QString> fora = ufsExcluidas();
  rtDialogoLista(
      this, QStringLiteral("Adicionar UF ao Percurso"), {}, QStringLiteral("Pesquise pelo estado ou sigla..."),
      [fora](const QString& q) {
        QList<QPair<QString, QString>> out;
        for (const EstadoModel& e : SeletoresLocalidade::estadosDisponiveis(fora, q))
          out.append({e.sigla, e.sigla + QStringLiteral("  ") + e.nome + QStringLiteral(" — ") + e.regiao});
        return out;
      },
      QStringLiteral("Todos os estados disponíveis já foram adicionados."),
      [self](const QString& uf) {
        if (self) self->adicionarUfPercurso(uf);
      });
}

void RotaFormPage::abrirBuscaMunicipio(bool origem) {
  // Without a state there is no list to search, so the user gets a warning and no dialog opens.
  const std::optional<QString> uf = origem ? origemUf_ : destinoUf_;
  if (!uf || uf->isEmpty()) {
    AppToast::warning(window(), QStringLiteral("Selecione a UF antes de escolher o município."));
    return;
  }
  QList<CidadeModel> cidades;
  try {
    // The cities are read once per opening, and the searches then work on this list in memory. If
    // the read fails, the error is logged and the dialog opens with its "Nenhum município" note.
    cidades = CidadeRepository(ct::banco(deps_.database)).getCidadesPorEstado(*uf);
  } catch (const std::exception& e) {
    Log::warn(QStringLiteral("[BuscaMunicipioDialog] Erro ao carregar cidades: ") + QString::fromUtf8(e.what()));
  }
  const auto estado = BrasilLocalidades::obterEstadoPorSigla(*uf);
  QPointer<RotaFormPage> self(this);
  rtDialogoLista(
      this, QStringLiteral("Selecionar Município de ") + *uf,
      QStringLiteral("Municípios oficiais cadastrados em %1 (%2)").arg(estado ? estado->nome : *uf, *uf),
      QStringLiteral("Pesquise pelo nome da cidade ou código IBGE..."),
      [cidades](const QString& q) {
        QList<QPair<QString, QString>> out;
        const QList<CidadeModel> achadas = SeletoresLocalidade::filtrarCidades(cidades, q);
        // Walks the full list, not the matches, because a row's value is the city's index in
        // cidades. An index into the filtered list would name another city once the search text
        // changes.
        for (int i = 0; i < cidades.size(); ++i) {
          const CidadeModel& c = cidades.at(i);
          bool dentro = false;
          // Name and code together identify a match, so cities that share a name are told apart by
          // their codes.
          for (const CidadeModel& a : achadas) dentro = dentro || (a.nome == c.nome && a.codigoIbge == c.codigoIbge);
          if (!dentro) continue;
          out.append(
              {QString::number(i), c.estadoSigla + QStringLiteral("  ") + c.nome +
                                       (c.codigoIbge ? QStringLiteral("   Código IBGE: ") + rtCodigo(c) : QString())});
        }
        return out;
      },
      QStringLiteral("Nenhum município encontrado em %1.").arg(*uf),
      [self, cidades, origem](const QString& i) {
        if (!self) return;
        // The index refers to the same list the rows were built from, since both lambdas captured
        // cidades. The range test guards the at() calls below.
        const int n = i.toInt();
        if (n < 0 || n >= cidades.size()) return;
        if (origem)
          self->escolherOrigem(cidades.at(n));
        else
          self->escolherDestino(cidades.at(n));
      });
}

// Redraws the form from its members and changes none of the route's data itself. The setters call
// it as their last step, so a new setter must do the same or the screen will show old values.
void RotaFormPage::atualizar() {
  // the pickers show the owner's values
  cidadeOrigem_->setText(
      origem_
          ? origem_->nome + (origem_->codigoIbge ? QStringLiteral("  (IBGE: %1)").arg(rtCodigo(*origem_)) : QString())
          : QString());
  cidadeDestino_->setText(destino_ ? destino_->nome + (destino_->codigoIbge
                                                           ? QStringLiteral("  (IBGE: %1)").arg(rtCodigo(*destino_))
                                                           : QString())
                                   : QString());
  cidadeOrigem_->input()->setPlaceholderText(origemUf_
                                                 ? QStringLiteral("Selecionar município de %1...").arg(*origemUf_)
                                                 : QStringLiteral("Selecione a UF antes de escolher o município"));
  cidadeDestino_->input()->setPlaceholderText(destinoUf_
                                                  ? QStringLiteral("Selecionar município de %1...").arg(*destinoUf_)
                                                  : QStringLiteral("Selecione a UF antes de escolher o município"));
  cidadeOrigem_->setErrorText(erros_.value(QStringLiteral("origem")));
  cidadeDestino_->setErrorText(erros_.value(QStringLiteral("destino")));
  erroUfOrigem_->setText(erros_.value(QStringLiteral("origemUf")));
  erroUfDestino_->setText(erros_.value(QStringLiteral("destinoUf")));
  // A hidden label takes no room in the layout, so the dropdown keeps no gap below it while there
  // is no error.
  erroUfOrigem_->setVisible(erros_.contains(QStringLiteral("origemUf")));
  erroUfDestino_->setVisible(erros_.contains(QStringLiteral("destinoUf")));
  nome_->setErrorText(erros_.value(QStringLiteral("nome")));
  distancia_->setErrorText(erros_.value(QStringLiteral("distancia")));

  // the path section, redrawn
  while (QLayoutItem* item = percursoCaixa_->takeAt(0)) {
    // A click on one of the row buttons leads here, so that button may still be handling its
    // signal. It is therefore hidden at once and deleted later, when control is back in the event
    // loop.
    if (QWidget* w = item->widget()) {
      w->hide();
      w->deleteLater();
    }
    // takeAt() hands over the layout item, which would leak if it were not deleted here.
    delete item;
  }
  QPointer<RotaFormPage> self(this);
  const int n = static_cast<int>(percurso_.size());
  const QString contagem =
      n == 0 ? QStringLiteral("Nenhum estado intermediário cadastrado.")
             : QStringLiteral("%1 %2 no percurso.")
                   .arg(n)
                   .arg(n == 1 ? QStringLiteral("estado intermediário") : QStringLiteral("estados intermediários"));
  auto* adicionar = AppButton::secondary(QStringLiteral("+ Adicionar UF ao percurso"), [self] {
    if (self) self->abrirSeletorUf();
  });
  adicionar->setObjectName(QStringLiteral("adicionarUf"));
  percursoCaixa_->addWidget(ct::linha(
      {{rtColuna({rico(rtTexto(QStringLiteral("<b>Estados Intermediários de Passagem</b>"))), rtTexto(contagem)}), 1},
       {adicionar, 0}}));
  // Shows the trip in one line as soon as anything is known. From PA through MA to PI it reads
  // "Origem: PA  →  1. MA  →  Destino: PI"; with no state in between, "Direto" takes the middle
  // place.
  if (origemUf_ || destinoUf_ || n > 0) {
    QStringList cadeia{origemUf_ ? QStringLiteral("Origem: ") + *origemUf_ : QStringLiteral("Origem")};
    if (n == 0) cadeia << QStringLiteral("Direto");
    for (int i = 0; i < n; ++i) cadeia << QStringLiteral("%1. %2").arg(i + 1).arg(percurso_.at(i));
    cadeia << (destinoUf_ ? QStringLiteral("Destino: ") + *destinoUf_ : QStringLiteral("Destino"));
    auto* c = rtTexto(cadeia.join(QStringLiteral("  →  ")), "color:#1E3A8A; font-weight:600;");
    c->setObjectName(QStringLiteral("cadeiaPercurso"));
    percursoCaixa_->addWidget(c);
  }
  if (n > 0) {
    percursoCaixa_->addWidget(
        rtTexto(QStringLiteral("Arraste ou utilize as setas para ajustar a ordem correta de passagem do veículo.")));
    for (int i = 0; i < n; ++i) {
      const auto e = BrasilLocalidades::obterEstadoPorSigla(percurso_.at(i));
      // The handlers keep the index of this redraw. That holds because a change to the path ends
      // in atualizar(), which replaces the rows and their indexes; changing percurso_ without it
      // would make the buttons act on the wrong state.
      auto* sobe = AppButton::ghost(QStringLiteral("arrow_upward"), {}, [self, i] {
        if (self) self->subirUfPercurso(i);
      });
      sobe->setToolTip(QStringLiteral("Mover para cima"));
      // The ends are disabled by the same limits subirUfPercurso() and descerUfPercurso() test.
      sobe->setEnabled(i > 0);
      auto* desce = AppButton::ghost(QStringLiteral("arrow_downward"), {}, [self, i] {
        if (self) self->descerUfPercurso(i);
      });
      desce->setToolTip(QStringLiteral("Mover para baixo"));
      desce->setEnabled(i < n - 1);
      auto* tira = AppButton::ghost(QStringLiteral("close"), {}, [self, i] {
        if (self) self->removerUfPercurso(i);
      });
      tira->setToolTip(QStringLiteral("Remover UF do percurso"));
      // A code that the state table does not know is still listed: it takes the place of the name,
      // and the region is left out.
      percursoCaixa_->addWidget(ct::linha({{rico(rtTexto(QStringLiteral("⋮⋮  %1.  <b>%2</b>  %3 %4")
                                                             .arg(i + 1)
                                                             .arg(percurso_.at(i), e ? e->nome : percurso_.at(i),
                                                                  e ? QStringLiteral("· ") + e->regiao : QString()))),
                                            1},
                                           {sobe, 0},
                                           {desce, 0},
                                           {tira, 0}}));
    }
  } else {
    percursoCaixa_->addWidget(
        rico(rtTexto(QStringLiteral("<b>Nenhuma UF intermediária adicionada.</b><br>Adicione os "
                                    "estados atravessados durante a viagem, na ordem correta."))));
  }
  percursoCaixa_->addWidget(rico(rtTexto(
      QStringLiteral("<b>Atenção Fiscal MDF-e:</b> Inclua apenas os estados intermediários atravessados fisicamente "
                     "pelo veículo. A UF de origem e a UF de destino não devem ser incluídas nesta lista, pois já são "
                     "informadas nos campos principais."),
      "color:#92400E; background:#FEF3C7; padding:8px; border-radius:6px;")));

  // the summary
  auto lado = [](const std::optional<CidadeModel>& c, const std::optional<QString>& uf, const QString& falta) {
    if (!c || !uf) return QStringLiteral("<span style='color:#94A3B8'>%1</span>").arg(falta);
    // The label reads this as markup, so the city name is escaped to keep a "<" in it from being
    // taken for a tag.
    QString s = QStringLiteral("<b>%1 / %2</b>").arg(c->nome.toHtmlEscaped(), *uf);
    if (c->codigoIbge) s += QStringLiteral("<br><span style='color:#64748B'>IBGE: %1</span>").arg(rtCodigo(*c));
    return s;
  };
  const QString titulo = nome_->text().trimmed().isEmpty() ? QStringLiteral("Nova Rota") : nome_->text().trimmed();
  const QString caminho =
      n == 0 ? QStringLiteral("<i style='color:#94A3B8'>Trajeto direto sem paradas fiscais</i>")
             : QStringLiteral("%1 UF(s) intermediária(s): %2").arg(n).arg(percurso_.join(QStringLiteral(" → ")));
  const QString dist = distancia_->text().trimmed();
  // The five values go into a single arg() call, which replaces all markers in one pass. With
  // chained calls, a "%2" typed in the route's name would be taken for a marker and filled with a
  // later value.
  rico(resumo_)->setText(
      QStringLiteral("<b style='font-size:15px'>%1</b><br><br>%2<br>↓ %3<br>%4<br><br>Distância Estimada: "
                     "<b>%5</b>")
          .arg(titulo.toHtmlEscaped(), lado(origem_, origemUf_, QStringLiteral("Origem não selecionada")), caminho,
               lado(destino_, destinoUf_, QStringLiteral("Destino não selecionado")),
               dist.isEmpty() ? QStringLiteral("Não informada") : dist.toHtmlEscaped() + QStringLiteral(" km")));
}

// Starts from an empty set and does not stop at the first problem, so one attempt shows all the
// messages. It also cleans the path, so call it before montar().
bool RotaFormPage::validar() {
  erros_.clear();
  if (nome_->text().trimmed().isEmpty())
    erros_.insert(QStringLiteral("nome"), QStringLiteral("Informe o nome da rota."));
  if (!origemUf_ || origemUf_->isEmpty())
    erros_.insert(QStringLiteral("origemUf"), QStringLiteral("Selecione a UF antes de escolher o município."));
  // A missing city is reported first; only a present one is compared with the state. The second
  // test catches a stored route whose city and state disagree, which the setters do not see.
  if (!origem_)
    erros_.insert(QStringLiteral("origem"), QStringLiteral("Selecione o município de origem."));
  else if (origemUf_ && origem_->estadoSigla.toUpper() != *origemUf_)
    erros_.insert(QStringLiteral("origem"), QStringLiteral("O município não pertence à UF de origem selecionada."));
  if (!destinoUf_ || destinoUf_->isEmpty())
    erros_.insert(QStringLiteral("destinoUf"), QStringLiteral("Selecione a UF antes de escolher o município."));
  if (!destino_)
    erros_.insert(QStringLiteral("destino"), QStringLiteral("Selecione o município de destino."));
  else if (destinoUf_ && destino_->estadoSigla.toUpper() != *destinoUf_)
    erros_.insert(QStringLiteral("destino"), QStringLiteral("O município não pertence à UF de destino selecionada."));
  // No value from lerDistancia() means the text could not be accepted as a distance. montar()
  // reads the same text again and falls back to 0.
  if (!RotaModel::lerDistancia(distancia_->text()))
    erros_.insert(QStringLiteral("distancia"), QStringLiteral("Informe uma distância numérica válida (>= 0)."));
  // The constructor takes a stored path as it is, end states included, so they are removed here
  // before saving. This comes before atualizar() so that the screen shows the path that will be
  // stored.
  tirarDoPercurso(origemUf_);
  tirarDoPercurso(destinoUf_);
  atualizar();
  return erros_.isEmpty();
}

// Starts from the original so that an edit keeps its id, its creation time and whatever else the
// form does not show.
RotaModel RotaFormPage::montar() const {
  RotaModel r = original_.value_or(RotaModel());
  if (!original_) r.criadoEm = QDateTime::currentDateTime();
  // a route belongs to the company it was registered for
  if (!r.empresaId) r.empresaId = deps_.empresaId;
  // Written on every save, unlike criadoEm, which is set only for a new route.
  r.atualizadoEm = QDateTime::currentDateTime();
  r.descricao = nome_->text().trimmed().toUpper();
  // The IBGE code is preferred and the register's id is used only when there is none. A city with
  // neither leaves the route's municipality number empty.
  auto codigo = [](const CidadeModel& c) { return c.codigoIbge ? c.codigoIbge : c.id; };
  // An end without a city keeps what the original had. After a successful validar() both cities
  // are present, so this matters only when montar() is called without it.
  if (origem_) {
    r.origemMunicipioId = codigo(*origem_);
    r.origemMunicipioNome = origem_->nome.trimmed().toUpper();
  }
  if (destino_) {
    r.destinoMunicipioId = codigo(*destino_);
    r.destinoMunicipioNome = destino_->nome.trimmed().toUpper();
  }
  r.origemUf = origemUf_.value_or(QString()).toUpper();
  r.destinoUf = destinoUf_.value_or(QString()).toUpper();
  r.distanciaKm = RotaModel::lerDistancia(distancia_->text()).value_or(0);
  r.ufsPercurso = percurso_;
  // The form has no switch for this, so a saved route is active, an edited one included.
  r.ativo = true;
  return r;
}

// The texts go by position, as in the driver form: the last two are the success messages for a new
// route and for an edited one.
void RotaFormPage::salvar() {
  gravarConferido<RotaRepository>({QStringLiteral("a rota não foi encontrada após a gravação."),
                                   QStringLiteral("Erro ao Salvar Rota"),
                                   {},
                                   QStringLiteral("Rota cadastrada com sucesso!"),
                                   QStringLiteral("Rota atualizada com sucesso!")});
}

void RotaFormPage::excluir() {
  if (!original_) return;
  // The question and the deletion both work on this copy, not on original_.
  const RotaModel r = *original_;
  excluirConfirmado(QStringLiteral("Excluir Rota?"),
                    QStringLiteral("Deseja realmente remover a rota \"%1\"? Esta ação removerá o percurso cadastrado.")
                        .arg(r.descricao),
                    QStringLiteral("Erro ao Excluir Rota"),
                    [this, r] { RotaRepository(ct::repositorio(deps_)).excluir(r.id); });
}

// ---------------------------------------------------------------- list

QString RotasScreen::distanciaTexto(double km) {
  // as a Brazilian reads it: "1.200,5"
  return QLocale(QLocale::Portuguese, QLocale::Brazil).toString(km, 'f', 1);
}

RotasScreen::RotasScreen(Dependencias deps, QWidget* parent)
    : CadastroTransporteLista(std::move(deps), QStringLiteral("Rotas"), parent) {
  ct::Lista l;
  l.titulo = QStringLiteral("Rotas & Percursos");
  l.trilha = QStringLiteral("Transporte > Rotas & Percursos");
  l.rotuloNovo = QStringLiteral("Nova Rota");
  l.dicaBusca = QStringLiteral("Buscar rota por nome, origem ou destino...");
  // This list offers the search alone and passes no filter widget, so it turns this option off.
  l.limparFiltros = false;
  l.colunas = {ct::coluna(QStringLiteral("IDENTIFICAÇÃO DA ROTA"), 3, {}, Qt::AlignLeft, QStringLiteral("nome")),
               ct::coluna(QStringLiteral("ORIGEM"), 2, {}, Qt::AlignLeft, QStringLiteral("origem")),
               ct::coluna(QStringLiteral("DESTINO"), 2, {}, Qt::AlignLeft, QStringLiteral("destino")),
               ct::coluna(QStringLiteral("PERCURSO (UFs)"), 2, {}, Qt::AlignLeft, QStringLiteral("percurso")),
               ct::coluna(QStringLiteral("DISTÂNCIA"), 1, 110.0, Qt::AlignRight, QStringLiteral("distancia"))};
  l.dicaEditar = QStringLiteral("Editar Rota");
  l.dicaExcluir = QStringLiteral("Excluir Rota");
  l.iconeVazio = QStringLiteral("route");
  l.tituloVazio = QStringLiteral("Nenhuma rota cadastrada");
  l.subtituloVazio =
      QStringLiteral("Clique no botão acima para cadastrar origens, destinos e UFs de percurso para MDF-e.");
  l.erroCarga = QStringLiteral("Não foi possível listar as rotas: ");
  // construir() comes first, so that the page exists when carregar() reads the routes.
  construir(l);
  carregar();
}

RotasScreen::~RotasScreen() = default;

QList<RotaModel> RotasScreen::ler(const QString& termo) {
  // No value is given for the first criterion, so the search term is the only restriction this
  // screen sets.
  return RotaRepository(ct::repositorio(deps_)).listar(std::nullopt, ct::ouNada(termo));
}

// The keys must match those of the columns in the constructor. A path of MA and PI reads "MA → PI"
// and an empty one "Direto"; a distance of 220 reads "220,0 km".
QVariantMap RotasScreen::linha(const RotaModel& r) const {
  return {{QStringLiteral("nome"), r.descricao},
          {QStringLiteral("origem"), r.origemMunicipioNome + QStringLiteral(" - ") + r.origemUf},
          {QStringLiteral("destino"), r.destinoMunicipioNome + QStringLiteral(" - ") + r.destinoUf},
          {QStringLiteral("percurso"),
           r.ufsPercurso.isEmpty() ? QStringLiteral("Direto") : r.ufsPercurso.join(QStringLiteral(" → "))},
          {QStringLiteral("distancia"), distanciaTexto(r.distanciaKm) + QStringLiteral(" km")}};
}

QList<SummaryCardItem> RotasScreen::totais() const {
  // Sums the loaded rows only: 220 and 80.5 give "300,5 km". A route without a distance adds 0, so
  // the total may cover fewer routes than the first card counts.
  double total = 0;
  for (const RotaModel& r : lista_) total += r.distanciaKm;
  return {{QStringLiteral("Rotas Cadastradas"),
           QString::number(lista_.size()),
           QStringLiteral("trajetos registrados"),
           {},
           {}},
          {QStringLiteral("Distância Total"),
           distanciaTexto(total) + QStringLiteral(" km"),
           QStringLiteral("soma das rotas listadas"),
           {},
           {}}};
}

void RotasScreen::excluir(const RotaModel& rota) {
  // rota refers to the caller's row, so the lambda takes its own copy for use after the user
  // confirms.
  const RotaModel r = rota;
  excluirConfirmado(QStringLiteral("Excluir Rota?"),
                    QStringLiteral("Deseja realmente remover a rota \"%1\"? Esta ação removerá o percurso cadastrado.")
                        .arg(r.descricao),
                    QStringLiteral("Erro ao Excluir Rota"),
                    [this, r] { RotaRepository(ct::repositorio(deps_)).excluir(r.id); });
}
