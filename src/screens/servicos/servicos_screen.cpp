/*
 * Shows the service catalogue as a searchable table with totals and edits one service at a time in
 * a form stacked over it. The list screen reads the company and the rows into members and draws
 * table and totals from them; row actions come back as indexes into those same rows. The form
 * keeps its state in members and builds its page anew from them when a choice changes its look, so
 * typed text is collected first. Fiscal codes come from a catalogue dialog that hands back an
 * index into its last search. Writes pass the access guard and the repository, then a callback
 * makes the list reload.
 */
#include "screens/servicos/servicos_screen.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QShowEvent>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <cmath>

#include "core/app_exception.h"
#include "core/constants/app_colors.h"
#include "core/utils/currency_formatter.h"
#include "core/utils/document_normalizer.h"
#include "core/utils/log.h"
#include "core/utils/mask_utils.h"
#include "core/widgets/app_toast.h"
#include "repositories/empresa_repository.h"
#include "repositories/lista_servico_repository.h"
#include "repositories/nbs_repository.h"
#include "repositories/servico_repository.h"
#include "services/auth/guarda_de_acesso.h"
#include "widgets/blurred_popup.h"
#include "widgets/button/app_button.h"
#include "widgets/cidade_estado_picker.h"
#include "widgets/form/app_choice_fields.h"
#include "widgets/form/app_search_field.h"
#include "widgets/form/app_text_area.h"
#include "widgets/form/app_text_field.h"
#include "widgets/list/app_data_table.h"
#include "widgets/list/app_list_bars.h"
#include "widgets/list/app_list_page.h"
#include "widgets/page/app_form_page.h"
#include "widgets/page/app_list_form_stack.h"
#include "widgets/page/app_page_header.h"

namespace {

QLabel* svRotulo(const QString& texto, int px = 13, bool negrito = false,
                 const QColor& cor = QColor(0x0F, 0x17, 0x2A)) {
  auto* l = new QLabel(texto);
  l->setWordWrap(true);
  // Descriptions typed by users or read from a catalogue pass through here, so markup in them is
  // shown literally instead of being rendered.
  l->setTextFormat(Qt::PlainText);
  l->setStyleSheet(QStringLiteral("color:%1;font-size:%2px;%3")
                       .arg(cor.name())
                       .arg(px)
                       .arg(negrito ? QStringLiteral("font-weight:700;") : QString()));
  return l;
}

// Each pair is a widget and its stretch factor: with 1 and 3 the second gets roughly three times
// the width of the first. The top alignment keeps a short field level with the start of a taller
// neighbour instead of centring or stretching it.
QWidget* svLinha(const QList<QPair<QWidget*, int>>& itens) {
  auto* w = new QWidget;
  auto* h = new QHBoxLayout(w);
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(12);
  for (const auto& [widget, peso] : itens) h->addWidget(widget, peso, Qt::AlignTop);
  return w;
}

QWidget* svColuna(const QList<QWidget*>& itens) {
  auto* w = new QWidget;
  auto* v = new QVBoxLayout(w);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(12);
  for (QWidget* i : itens) v->addWidget(i);
  return w;
}

// Turns whole cents into editable text with a decimal comma and no thousands separator: 123456
// becomes "1234,56". QString::number ignores the locale, so the dot replaced here can only be the
// decimal one. montar() does the reverse.
QString svReais(qint64 centavos) {
  return QString::number(static_cast<double>(centavos) / 100.0, 'f', 2).replace(QLatin1Char('.'), QLatin1Char(','));
}

// The part before " - " is what a record stores as its unit. svUnidadeOpcao() picks entries by
// position, so reordering this list means changing the indexes there as well.
const QStringList& svUnidades() {
  static const QStringList u = {QStringLiteral("SV - Serviço"),    QStringLiteral("UN - Unidade"),
                                QStringLiteral("HR - Hora"),       QStringLiteral("MES - Mês"),
                                QStringLiteral("KM - Quilômetro"), QStringLiteral("OUT - Outros")};
  return u;
}
// In this list and the two below, the number before " - " is the code that gets saved, so the
// wording may change but not the number or the separator. The first entry doubles as the fallback
// for unknown codes.
const QStringList& svExigibilidades() {
  static const QStringList e = {QStringLiteral("1 - Exigível"),
                                QStringLiteral("2 - Não incidência"),
                                QStringLiteral("3 - Isenção"),
                                QStringLiteral("4 - Imunidade"),
                                QStringLiteral("5 - Suspensão por decisão judicial"),
                                QStringLiteral("6 - Suspensão por procedimento administrativo")};
  return e;
}
const QStringList& svNaturezas() {
  static const QStringList n = {QStringLiteral("1 - Tributação no município"),
                                QStringLiteral("2 - Tributação fora do município"),
                                QStringLiteral("3 - Isenção"),
                                QStringLiteral("4 - Imune"),
                                QStringLiteral("5 - Exigibilidade suspensa por decisão judicial"),
                                QStringLiteral("6 - Exigibilidade suspensa por procedimento administrativo")};
  return n;
}
const QStringList& svIndicadores() {
  static const QStringList i = {QStringLiteral("1 - Operação tributável"), QStringLiteral("2 - Não incidência"),
                                QStringLiteral("3 - Isenção"), QStringLiteral("4 - Imunidade")};
  return i;
}

// Cuts at the first dash that has a space on both sides: "5 - Suspensão por decisão judicial"
// gives "5". Text without that separator comes back whole, trimmed.
QString svAntesDoTraco(const QString& opcao) { return opcao.section(QStringLiteral(" - "), 0, 0).trimmed(); }

// Finds the full option text for a stored code. A code that is not in the list yields the first
// option: "9" among the operation indicators gives "1 - Operação tributável". The list must not be
// empty, since first() needs an element.
QString svOpcaoDoCodigo(const QStringList& opcoes, const QString& codigo) {
  for (const QString& o : opcoes)
    if (svAntesDoTraco(o) == codigo) return o;
  return opcoes.first();
}

// Maps a stored unit of varying spelling to one of the options: "hora" gives "HR - Hora" and
// "Unidade" gives "UN - Unidade". Text that matches nothing, such as "CX", ends at "OUT - Outros",
// while an empty unit counts as a service.
QString svUnidadeOpcao(const QString& unidade) {
  const QString u = unidade.trimmed().toUpper();
  if (u == QLatin1String("SV") || u.startsWith(QStringLiteral("SERV"))) return svUnidades().at(0);
  if (u == QLatin1String("UN") || u.startsWith(QStringLiteral("UNID"))) return svUnidades().at(1);
  if (u == QLatin1String("HR") || u.startsWith(QStringLiteral("HORA"))) return svUnidades().at(2);
  if (u == QLatin1String("MES") || u.startsWith(QStringLiteral("MÊS"))) return svUnidades().at(3);
  if (u == QLatin1String("KM")) return svUnidades().at(4);
  if (!u.isEmpty()) return svUnidades().at(5);
  return svUnidades().at(0);
}

// Blank text becomes nullopt, so that optional columns and search filters receive "none" rather
// than an empty string.
std::optional<QString> svTexto(const QString& t) {
  const QString s = t.trimmed();
  return s.isEmpty() ? std::nullopt : std::optional<QString>(s);
}

// The company's own municipality; none when it has no IBGE code (never a fixed one).
std::pair<std::optional<QString>, std::optional<QString>> svMunicipioDaEmpresa(const EmpresaModel& e) {
  const QString ibge = e.codigoMunicipioIbge.value_or(QString()).trimmed();
  if (ibge.isEmpty()) return {std::nullopt, std::nullopt};
  const QString cidade = e.cidade.value_or(QString()).trimmed();
  const QString rotulo = cidade.isEmpty() ? ibge : QStringLiteral("%1 - %2 (%3)").arg(cidade, e.uf, ibge);
  return {ibge, rotulo};
}

}  // namespace

// ---------------------------------------------------------------- catalogue picker

namespace {
// One row of a catalogue: its code and description wrapped to the list's width, left
// aligned, with its detail below; chosen by a click, Enter or Space.
class LinhaCatalogo : public QFrame {
 public:
  LinhaCatalogo(const QString& titulo, const QString& detalhe, std::function<void()> escolher)
      : escolher_(std::move(escolher)) {
    // More than a hook for the style: the arrow keys below and linhasMostradas() recognise a row
    // by this name, which tells it from the empty notice and the closing stretch.
    setObjectName(QStringLiteral("linhaCatalogo"));
    // Lets a row take the focus by Tab and by click; without it the key handler below would
    // receive no keys.
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    setStyleSheet(
        QStringLiteral("QFrame#linhaCatalogo { border: none; border-bottom: 1px solid #E2E8F0; }"
                       "QFrame#linhaCatalogo:hover, QFrame#linhaCatalogo:focus { background: #EFF6FF; }"));
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(12, 8, 12, 8);
    v->setSpacing(2);
    auto* t = svRotulo(titulo, 13, true);
    t->setWordWrap(true);
    v->addWidget(t);
    if (!detalhe.isEmpty()) {
      auto* d = svRotulo(detalhe, 12, false, QColor(0x64, 0x74, 0x8B));
      d->setWordWrap(true);
      v->addWidget(d);
    }
  }

 protected:
  void mouseReleaseEvent(QMouseEvent* e) override {
    // Qt delivers the release to the widget that was pressed, even when the pointer has left it.
    // The position test therefore lets the user back out by dragging off the row before letting
    // go.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && escolher_) escolher_();
  }
  void keyPressEvent(QKeyEvent* e) override {
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space) && escolher_) {
      escolher_();
      return;
    }
    // the arrows walk the rows, as in any list
    if ((e->key() == Qt::Key_Down || e->key() == Qt::Key_Up) && e->modifiers() == Qt::NoModifier) {
      if (auto* v = qobject_cast<QVBoxLayout*>(parentWidget() ? parentWidget()->layout() : nullptr)) {
        const int passo = e->key() == Qt::Key_Down ? 1 : -1;
        // The rows are siblings in one layout, so its order is the walking order. Items that are
        // no row are stepped over; on the last row, Down meets just the stretch, whose widget() is
        // null, and the loop runs out of range without moving the focus.
        for (int i = v->indexOf(this) + passo; i >= 0 && i < v->count(); i += passo)
          if (QWidget* w = v->itemAt(i)->widget(); w && w->objectName() == QLatin1String("linhaCatalogo")) {
            w->setFocus(Qt::TabFocusReason);
            break;
          }
      }
      // The arrow counts as handled even at either end of the list, so it does not travel on to
      // the scroll area around the rows.
      return;
    }
    QFrame::keyPressEvent(e);
  }

 private:
  std::function<void()> escolher_;
};

// Builds the dialog's content and merely stores the callbacks. It returns nothing but the outer
// widget, so the search field and the list carry object names by which the dialog finds them
// afterwards.
QWidget* svCorpoCatalogo(const QString& dica, std::function<void(const QString&)> mudou, std::function<void()> enter,
                         std::function<void()> descer, std::function<void()> fechar) {
  auto* corpo = new QWidget;
  auto* v = new QVBoxLayout(corpo);
  v->setContentsMargins(0, 0, 0, 0);
  AppSearchField::Options s;
  s.hint = dica;
  s.f1Prefix = false;
  s.debounceMs = 0;
  s.onChanged = std::move(mudou);
  s.onSubmitted = [enter = std::move(enter)](const QString&) { enter(); };
  s.onArrowDown = std::move(descer);
  auto* busca = new AppSearchField(s);
  busca->setObjectName(QStringLiteral("buscaCatalogo"));
  v->addWidget(busca);
  auto* lista = new QWidget;
  lista->setObjectName(QStringLiteral("listaCatalogo"));
  auto* l = new QVBoxLayout(lista);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(0);
  auto* area = new QScrollArea;
  // Gives the list the width of the viewport, which the wrapping of the row texts depends on;
  // otherwise the list would keep its own preferred size.
  area->setWidgetResizable(true);
  area->setFrameShape(QFrame::NoFrame);
  // rows wrap to the width instead of widening the list
  area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  area->setWidget(lista);
  area->setFixedHeight(420);
  v->addWidget(area);
  v->addWidget(AppButton::secondary(QStringLiteral("Fechar"), std::move(fechar)), 0, Qt::AlignRight);
  return corpo;
}
}  // namespace

// The callbacks given to the body capture this while the base class is still being built. That
// works because they wait for user input, by which time the members are set; the first search is
// started by hand at the end of the constructor. The index passed to onEscolha refers to the rows
// of the latest successful search.
SelecaoCatalogoFiscalDialog::SelecaoCatalogoFiscalDialog(QWidget* context, const QString& titulo,
                                                         const QString& subtitulo, const QString& dica,
                                                         const QString& vazio, Busca busca,
                                                         std::function<void(int)> onEscolha)
    : AppDialog(context, titulo,
                svCorpoCatalogo(
                    dica, [this](const QString& t) { pesquisar(t); }, [this] { aoEnterNaBusca(); },
                    [this] { focarLinha(0); }, [this] { reject(); }),
                [&] {
                  // The lambda is called on the spot, as the base class needs its options before
                  // the constructor body can run.
                  Options o;
                  o.subtitle = subtitulo;
                  o.maxWidth = 620;
                  return o;
                }()),
      buscar_(std::move(busca)),
      onEscolha_(std::move(onEscolha)),
      vazio_(vazio) {
  setObjectName(QStringLiteral("dialogoCatalogoFiscal"));
  // Looked up by name because the body was created inside the base-class call, when no member
  // could be assigned yet.
  busca_ = findChild<AppSearchField*>(QStringLiteral("buscaCatalogo"));
  if (QWidget* l = findChild<QWidget*>(QStringLiteral("listaCatalogo")))
    lista_ = qobject_cast<QVBoxLayout*>(l->layout());
  // Both catalogue sources of the form turn this empty text into no filter, so the dialog opens
  // with rows to browse.
  pesquisar({});
}

// Runs once on opening and again when the search text changes. If the source throws, linhas_ and
// the rows on screen stay as they were, so their indexes still agree. Catching here also matters
// for the call from the constructor, where an exception would abort the creation of the dialog.
void SelecaoCatalogoFiscalDialog::pesquisar(const QString& texto) {
  try {
    linhas_ = buscar_ ? buscar_(texto) : QList<Linha>{};
  } catch (const std::exception& e) {
    Log::warn(QStringLiteral("[Serviços] Catálogo não lido: ") + QString::fromUtf8(e.what()));
    return;
  }
  mostrar();
}

void SelecaoCatalogoFiscalDialog::mostrar() {
  // takeAt() releases the layout item but not its widget, so the two are disposed of separately.
  // The widget is hidden first because deleteLater() takes effect when control is back in the
  // event loop, and until then the old row could be seen among the new ones.
  while (QLayoutItem* i = lista_->takeAt(0)) {
    if (QWidget* w = i->widget()) {
      w->hide();
      w->deleteLater();
    }
    delete i;
  }
  QPointer<SelecaoCatalogoFiscalDialog> self(this);
  if (linhas_.isEmpty()) lista_->addWidget(svRotulo(vazio_, 13, false, QColor(0x64, 0x74, 0x8B)));
  // A row remembers its index, not its data. linhas_ must therefore not change without this method
  // running again, or a click would choose a different entry from the one shown.
  for (int i = 0; i < linhas_.size(); ++i)
    lista_->addWidget(new LinhaCatalogo(linhas_.at(i).titulo, linhas_.at(i).detalhe, [self, i] {
      if (self) self->escolher(i);
    }));
  // The stretch collects the spare height below a short result, instead of leaving the rows spread
  // over the fixed height of the area.
  lista_->addStretch(1);
}

// Reads the rows back in display order, leaving out the notice and the stretch. Rows that
// mostrar() has removed are no longer in the layout, so those still waiting for deletion do not
// turn up here.
QList<QWidget*> SelecaoCatalogoFiscalDialog::linhasMostradas() const {
  QList<QWidget*> out;
  if (!lista_) return out;
  for (int i = 0; i < lista_->count(); ++i)
    if (QWidget* w = lista_->itemAt(i)->widget(); w && w->objectName() == QLatin1String("linhaCatalogo")) out << w;
  return out;
}

// An index outside the rows is ignored, which is what happens when Down or Enter is pressed in the
// search while nothing was found.
void SelecaoCatalogoFiscalDialog::focarLinha(int indice) {
  const QList<QWidget*> linhas = linhasMostradas();
  if (indice >= 0 && indice < linhas.size()) linhas.at(indice)->setFocus(Qt::TabFocusReason);
}

void SelecaoCatalogoFiscalDialog::aoEnterNaBusca() {
  // a single hit is what the search was for; among several the user walks them with the arrows
  if (linhas_.size() == 1) {
    escolher(0);
    return;
  }
  focarLinha(0);
}

void SelecaoCatalogoFiscalDialog::escolher(int indice) {
  if (indice < 0 || indice >= linhas_.size()) return;
  // Copied before accept() because the form sets these dialogs to delete themselves on closing,
  // after which the members cannot be relied on. The dialog closes first since the callback
  // rebuilds the form beneath it.
  auto cb = onEscolha_;
  accept();
  if (cb) cb(indice);
}

// ---------------------------------------------------------------- service form

ServicoFormPage::ServicoFormPage(std::optional<ServicoModel> servico, EmpresaModel empresa, ServicosDependencias deps,
                                 std::function<void()> cancelar, std::function<void()> salvo, QWidget* parent)
    : QWidget(parent),
      original_(std::move(servico)),
      empresa_(std::move(empresa)),
      deps_(std::move(deps)),
      cancelar_(std::move(cancelar)),
      salvo_(std::move(salvo)) {
  // The list screen has completed its set already; repeating it lets the form be created on its
  // own too, and entries that are filled stay untouched.
  deps_.completar();
  setObjectName(QStringLiteral("formularioServico"));
  raiz_ = new QVBoxLayout(this);
  raiz_->setContentsMargins(0, 0, 0, 0);
  const auto [munEmpresa, munRotulo] = svMunicipioDaEmpresa(empresa_);
  if (!original_) {
    // The suggestion is the clock in milliseconds modulo 10000: 1700000012345 gives "SRV-2345".
    // Leading zeros are not kept, so a remainder of 7 gives "SRV-7". The user can type another
    // code over it.
    textos_[QStringLiteral("codigo")] = QStringLiteral("SRV-%1").arg(QDateTime::currentMSecsSinceEpoch() % 10000);
    textos_[QStringLiteral("valor")] = QStringLiteral("100,00");
    textos_[QStringLiteral("aliquota")] = QStringLiteral("5,00");
    // no sample codes: the user picks the service's own
    municipio_ = munEmpresa;
    municipioRotulo_ = munRotulo;
  } else {
    const ServicoModel& s = *original_;
    textos_[QStringLiteral("codigo")] = s.codigoInterno;
    textos_[QStringLiteral("descricao")] = s.descricao;
    // When there is no detailed text the short one stands in for it. The two are then equal, so
    // later edits of the short description carry over to the detailed one.
    descCompletaTexto_ = s.descricaoCompleta.value_or(s.descricao);
    unidade_ = s.unidade;
    // The option is for display. unidade_ keeps the stored text, so a unit "CX" is shown as "OUT -
    // Outros" but still saved as "CX" until escolherUnidade() replaces it.
    unidadeOpcao_ = svUnidadeOpcao(s.unidade);
    textos_[QStringLiteral("valor")] = svReais(s.valorPadraoCentavos);
    // A blank code is treated as none, here and for the NBS below, so that the selectors show
    // their prompt and not an empty label.
    lc116_ = s.codigoListaServico && !s.codigoListaServico->trimmed().isEmpty() ? s.codigoListaServico : std::nullopt;
    // The record holds the item's code but not the catalogue's wording, so the label borrows the
    // service's own description until an item is picked again.
    if (lc116_) lc116Rotulo_ = *lc116_ + QStringLiteral(" - ") + s.descricao;
    nbs_ = s.nbsCodigo && !s.nbsCodigo->trimmed().isEmpty() ? s.nbsCodigo : std::nullopt;
    nbsRotulo_ = nbs_;
    textos_[QStringLiteral("codMun")] = s.codigoTributacaoMunicipal.value_or(QString());
    // The rate is a percentage, not a fraction: 5.0 is shown as "5,00".
    textos_[QStringLiteral("aliquota")] =
        QString::number(s.aliquotaIss, 'f', 2).replace(QLatin1Char('.'), QLatin1Char(','));
    issRetido_ = s.issRetidoPadrao;
    textos_[QStringLiteral("cclass")] = s.cclassTrib.value_or(QString());
    // Stored codes become whole option texts again, because the dropdown items use their full text
    // as value. montar() cuts them back to the code.
    indOp_ = svOpcaoDoCodigo(svIndicadores(), s.indicadorOperacaoIbscbs.value_or(QStringLiteral("1")));
    exigibilidade_ = svOpcaoDoCodigo(svExigibilidades(), QString::number(s.exigibilidadeIss));
    natureza_ = svOpcaoDoCodigo(svNaturezas(), s.naturezaOperacao);
    // A record without a municipality of its own is shown with the company's, and the next save
    // writes that one into the record.
    if (s.municipioIncidenciaIbge) {
      municipio_ = s.municipioIncidenciaIbge;
      municipioRotulo_ = s.municipioIncidenciaNome;
    } else {
      municipio_ = munEmpresa;
      municipioRotulo_ = munRotulo;
    }
    ativo_ = s.ativo;
  }
  // Comes last, as the fields take their initial contents from the members set above.
  reconstruir();
}

ServicoFormPage::~ServicoFormPage() = default;

// Brings a code to six digits. Six digits stay as they are, four get "01" appended, so 0107
// becomes 010701, and longer ones are cut after the sixth. Other lengths are filled with zeros on
// the right: 17 becomes 170000. No digits at all would give 000000, so montar() calls this for a
// non-blank item only.
QString ServicoFormPage::formatarCodigoTributacaoNacional(const QString& codigo) {
  const QString d = DocumentNormalizer::normalizeDigits(codigo);
  if (d.size() == 6) return d;
  if (d.size() == 4) return d + QStringLiteral("01");
  if (d.size() > 6) return d.left(6);
  return d.leftJustified(6, QLatin1Char('0'));
}

// Depends on the LC 116 item alone; the other fiscal fields have no influence. The list applies
// the same test when it marks a service as "Pendente".
bool ServicoFormPage::avisoFiscalVisivel() const { return !lc116_ || lc116_->trimmed().isEmpty(); }

// Code and label are set together and the page is then rebuilt, because the selector's text, its
// clear button and the fiscal warning are created from them and do not update themselves.
void ServicoFormPage::escolherLc116(const ListaServicoModel& i) {
  lc116_ = i.subitem;
  lc116Rotulo_ = i.subitem + QStringLiteral(" - ") + i.descricao;
  reconstruir();
}
void ServicoFormPage::escolherNbs(const NbsModel& i) {
  nbs_ = i.codigo;
  nbsRotulo_ = i.codigo + QStringLiteral(" - ") + i.descricao;
  reconstruir();
}
void ServicoFormPage::escolherMunicipio(const CidadeModel& c) {
  const QString ibge = c.codigoIbge ? QString::number(*c.codigoIbge) : QString();
  municipio_ = ibge;
  // The IBGE code is added in brackets when the city has one, as in "São Paulo - SP (3550308)";
  // otherwise the label ends after the state.
  municipioRotulo_ = ibge.isEmpty() ? QStringLiteral("%1 - %2").arg(c.nome, c.estadoSigla)
                                    : QStringLiteral("%1 - %2 (%3)").arg(c.nome, c.estadoSigla, ibge);
  reconstruir();
}
// The label has to go along with the code: the selector prefers the label, so one left behind
// would still be shown as if an item were chosen. The two methods below follow the same rule.
void ServicoFormPage::limparLc116() {
  lc116_.reset();
  lc116Rotulo_.reset();
  reconstruir();
}
void ServicoFormPage::limparNbs() {
  nbs_.reset();
  nbsRotulo_.reset();
  reconstruir();
}
void ServicoFormPage::limparMunicipio() {
  municipio_.reset();
  municipioRotulo_.reset();
  reconstruir();
}
// Needs no rebuild, since the dropdown shows the pick by itself. The full option is kept for the
// next time the page is built, the short code for the record.
void ServicoFormPage::escolherUnidade(const QString& opcao) {
  unidadeOpcao_ = opcao;
  unidade_ = svAntesDoTraco(opcao);
}

// The search lambda fills itens and returns display rows in the same order, and the dialog answers
// with a bare index, so row 3 on screen must be itens->at(3). Both lambdas share the list, which
// lives for as long as the dialog holds them.
SelecaoCatalogoFiscalDialog* ServicoFormPage::abrirLc116() {
  QPointer<ServicoFormPage> self(this);
  auto itens = std::make_shared<QList<ListaServicoModel>>();
  // The search holds its own reference to the database and so does not have to reach it through
  // the form.
  const std::shared_ptr<Database> db = deps_.banco();
  auto* d = new SelecaoCatalogoFiscalDialog(
      window(), QStringLiteral("Lista de Serviços (LC 116/2003)"),
      QStringLiteral("Selecione o subitem tributário conforme Lei Complementar"),
      QStringLiteral("Pesquisar subitem ou descrição..."), QStringLiteral("Nenhum serviço encontrado."),
      [db, itens](const QString& t) {
        *itens = ListaServicoRepository(db).listarTodos(svTexto(t));
        QList<SelecaoCatalogoFiscalDialog::Linha> l;
        for (const ListaServicoModel& i : *itens)
          l.append({i.subitem + QStringLiteral(" - ") + i.descricao,
                    QStringLiteral("Alíquota máxima: %1%").arg(MaskUtils::formatarQuantidade(i.aliquotaMaxima, 2))});
        return l;
      },
      [self, itens](int i) {
        // The form may have been closed while the dialog was open, hence the check of self before
        // the choice is handed over.
        if (self && i < itens->size()) self->escolherLc116(itens->at(i));
      });
  // The dialog frees itself on closing, so the pointer returned below is good only while it is
  // open.
  d->setAttribute(Qt::WA_DeleteOnClose);
  d->openOver();
  return d;
}

// Works like abrirLc116(): a shared result list in the same order as the rows, with the index as
// the link between them.
SelecaoCatalogoFiscalDialog* ServicoFormPage::abrirNbs() {
  QPointer<ServicoFormPage> self(this);
  auto itens = std::make_shared<QList<NbsModel>>();
  const std::shared_ptr<Database> db = deps_.banco();
  auto* d = new SelecaoCatalogoFiscalDialog(
      window(), QStringLiteral("NBS (Nomenclatura Brasileira de Serviços)"),
      QStringLiteral("Classificação oficial de serviços"), QStringLiteral("Pesquisar código ou descrição NBS..."),
      // the catalogue comes with the fiscal tables; until they are loaded there is nothing to pick
      QStringLiteral("Nenhum código NBS encontrado. A tabela NBS está vazia ou não contém esse termo."),
      [db, itens](const QString& t) {
        *itens = NbsRepository(db).listarTodos(svTexto(t));
        QList<SelecaoCatalogoFiscalDialog::Linha> l;
        // With an empty detail the row consists of the title label alone.
        for (const NbsModel& i : *itens) l.append({i.codigo + QStringLiteral(" - ") + i.descricao, {}});
        return l;
      },
      [self, itens](int i) {
        if (self && i < itens->size()) self->escolherNbs(itens->at(i));
      });
  d->setAttribute(Qt::WA_DeleteOnClose);
  d->openOver();
  return d;
}

QWidget* ServicoFormPage::abrirMunicipio() {
  QPointer<ServicoFormPage> self(this);
  // Uses the city search that completar() settled in the constructor, so an injected one is
  // honoured here as well.
  auto* d = new BuscaCidadeDialog(window(), QString(), QString(), deps_.buscaCidades, [self](const CidadeModel& c) {
    if (self) self->escolherMunicipio(c);
  });
  d->setAttribute(Qt::WA_DeleteOnClose);
  d->openOver();
  return d;
}

// Builds a whole new page from the members and then swaps it for the old one. It runs at the end
// of the constructor, after a catalogue choice or a clear, and after a switch is flipped. What is
// neither in a member nor collected at the top is lost, such as the error marks set by validar().
void ServicoFormPage::reconstruir() {
  QPointer<ServicoFormPage> self(this);
  // the texts typed so far survive the rebuild
  for (auto it = campos_.cbegin(); it != campos_.cend(); ++it) textos_[it.key()] = it.value()->text();
  if (descCompleta_) descCompletaTexto_ = descCompleta_->text();
  // Emptied before the new fields register themselves, so that validar() and montar() never read
  // from a page that is about to be deleted.
  campos_.clear();
  descCompleta_ = nullptr;
  const bool edicao = isEdicao();
  // The name is at once the key in textos_, the key in campos_ and the object name. It must match
  // the keys used by the constructor, validar() and montar(). A name without a stored text starts
  // empty.
  auto campo = [this](const char* nome, const QString& rotulo, const QString& dica, bool obrigatorio = false,
                      const QString& icone = {}) {
    AppTextField::Options o;
    o.label = rotulo;
    o.hint = dica;
    o.isRequired = obrigatorio;
    o.prefixIcon = icone;
    o.initialValue = textos_.value(QString::fromLatin1(nome));
    auto* f = new AppTextField(o);
    f->setObjectName(QString::fromLatin1(nome));
    campos_.insert(QString::fromLatin1(nome), f);
    return f;
  };
  // A button showing the chosen label, or the prompt when there is none. The clear button is added
  // just when there is a value to clear, which is one reason why choosing and clearing rebuild the
  // page.
  auto seletor = [](const QString& rotulo, const std::optional<QString>& valor, const QString& vazio,
                    std::function<void()> abrir, std::function<void()> limpar, const QString& nome) {
    auto* w = new QWidget;
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(4);
    v->addWidget(new FieldLabel(rotulo));
    const bool tem = valor && !valor->isEmpty();
    auto* b = new AppButton(tem ? *valor : vazio, std::move(abrir));
    b->setIconName(QStringLiteral("search"));
    b->setFullWidth(true);
    b->setObjectName(nome);
    QList<QPair<QWidget*, int>> l = {{b, 1}};
    if (tem) {
      auto* x = new AppIconButton(QStringLiteral("close"), QStringLiteral("Limpar"), std::move(limpar));
      l.append({x, 0});
    }
    v->addWidget(svLinha(l));
    return w;
  };
  // An item's value is its full text, so valor has to be a complete option such as "3 - Isenção"
  // and not the bare code.
  auto lista = [](const QString& rotulo, const QStringList& opcoes, const QString& valor,
                  std::function<void(const QString&)> mudou) {
    AppDropdown::Options o;
    o.label = rotulo;
    for (const QString& x : opcoes) o.items.append({x, x, {}});
    o.value = valor;
    o.onChanged = [mudou](const QVariant& v) {
      // An invalid variant stands for no selection; ignoring it keeps the last option in the
      // member.
      if (v.isValid()) mudou(v.toString());
    };
    return new AppDropdown(o);
  };

  QList<QWidget*> secoes;
  if (avisoFiscalVisivel()) {
    auto* aviso =
        svRotulo(QStringLiteral("Atenção: Os dados fiscais (LC 116/2003 e Código de Tributação Nacional) ainda "
                                "não estão totalmente preenchidos. Complete a seção fiscal para emitir NFS-e "
                                "sem rejeição na SEFIN Nacional."),
                 12, true, QColor(0x92, 0x40, 0x0E));
    aviso->setObjectName(QStringLiteral("avisoFiscal"));
    // setStyleSheet() replaces the whole sheet, so the colour and font set by svRotulo() are read
    // back and extended.
    aviso->setStyleSheet(aviso->styleSheet() +
                         QStringLiteral("background:#FFFBEB;border:1px solid #FDE68A;border-radius:8px;padding:10px;"));
    secoes << aviso;
  }
  {
    AppTextArea::Options d;
    d.label = QStringLiteral("Discriminação Detalhada / Padrão");
    d.hint =
        QStringLiteral("Texto detalhado inserido automaticamente no campo de discriminação dos serviços da NFS-e...");
    d.initialValue = descCompletaTexto_;
    d.minLines = 3;
    d.maxLines = 3;
    descCompleta_ = new AppTextArea(d);
    descCompleta_->setObjectName(QStringLiteral("descricaoCompleta"));
    AppTextField* desc = campo("descricao", QStringLiteral("Descrição Resumida"),
                               QStringLiteral("Ex: DESENVOLVIMENTO DE SOFTWARE"), true);
    // the detailed text follows the short one until the user makes it differ
    auto anterior = std::make_shared<QString>(textos_.value(QStringLiteral("descricao")));
    // The shared string holds the short text as it was before the current edit. If both fields
    // read "CON" and the user types "S", the detailed one still equals the old text and becomes
    // "CONS". Once it reads something else it is left alone, though the old text is still brought
    // up to date. Emptying the detailed field makes it follow again.
    QObject::connect(desc, &AppTextField::edited, desc, [self, anterior](const QString& t) {
      if (!self || !self->descCompleta_) return;
      const QString atual = self->descCompleta_->text();
      if (atual.isEmpty() || atual == *anterior) self->descCompleta_->setText(t);
      *anterior = t;
    });
    AppDropdown* unidade =
        lista(QStringLiteral("Unidade de Medida *"), svUnidades(), unidadeOpcao_, [self](const QString& o) {
          if (self) self->escolherUnidade(o);
        });
    AppTextField::Options vo;
    vo.label = QStringLiteral("Valor Padrão (R$) *");
    vo.hint = QStringLiteral("0,00");
    vo.note = QStringLiteral("Valor sugerido automaticamente na inserção deste serviço em ordens de serviço e NFS-e.");
    vo.initialValue = textos_.value(QStringLiteral("valor"));
    // Made here and not through campo() because it is another widget class. Registering it under
    // "valor" gives it the same treatment as the others when texts are collected and the model is
    // assembled.
    auto* valor = new AppCurrencyField(vo);
    valor->setObjectName(QStringLiteral("valor"));
    campos_.insert(QStringLiteral("valor"), valor);
    secoes << new AppFormSection(
        QStringLiteral("DADOS PRINCIPAIS"),
        svColuna({svLinha({{campo("codigo", QStringLiteral("Código Interno"), QStringLiteral("Ex: SRV-1029"), true), 1},
                           {desc, 3}}),
                  svLinha({{unidade, 1}, {valor, 1}}), descCompleta_}),
        QStringLiteral("Informações cadastrais, identificação e precificação do serviço"));
  }
  {
    // Shows the full label if there is one, else the prefixed code, else the prompt. The NBS
    // selector below chooses its text in the same order.
    QWidget* lc = seletor(
        QStringLiteral("Item da LC 116/2003 *"),
        lc116Rotulo_ ? lc116Rotulo_
                     : (lc116_ ? std::optional<QString>(QStringLiteral("Item LC 116: ") + *lc116_) : std::nullopt),
        QStringLiteral("Selecionar item da LC 116/2003..."),
        [self] {
          if (self) self->abrirLc116();
        },
        [self] {
          // Clearing rebuilds the page that holds the very button being clicked. Queuing the call
          // lets the click handler return before its page is taken away. The other two clear
          // buttons and both switches do the same.
          if (self)
            QMetaObject::invokeMethod(
                self,
                [self] {
                  if (self) self->limparLc116();
                },
                Qt::QueuedConnection);
        },
        QStringLiteral("seletorLc116"));
    QWidget* nbs = seletor(
        QStringLiteral("NBS (Nomenclatura Brasileira de Serviços - Opcional)"),
        nbsRotulo_ ? nbsRotulo_ : (nbs_ ? std::optional<QString>(QStringLiteral("NBS: ") + *nbs_) : std::nullopt),
        QStringLiteral("Selecionar código NBS..."),
        [self] {
          if (self) self->abrirNbs();
        },
        [self] {
          if (self)
            QMetaObject::invokeMethod(
                self,
                [self] {
                  if (self) self->limparNbs();
                },
                Qt::QueuedConnection);
        },
        QStringLiteral("seletorNbs"));
    QWidget* mun = seletor(
        QStringLiteral("Município de Incidência do ISS *"), municipioRotulo_, QStringLiteral("Selecionar município..."),
        [self] {
          if (self) self->abrirMunicipio();
        },
        [self] {
          if (self)
            QMetaObject::invokeMethod(
                self,
                [self] {
                  if (self) self->limparMunicipio();
                },
                Qt::QueuedConnection);
        },
        QStringLiteral("seletorMunicipio"));
    auto* retido = new AppSwitch(
        issRetido_,
        [self](bool b) {
          if (!self) return;
          // The value is stored at once and just the redraw waits in the queue, so a save in
          // between already uses the new setting.
          self->issRetido_ = b;
          QMetaObject::invokeMethod(
              self,
              [self] {
                if (self) self->reconstruir();
              },
              Qt::QueuedConnection);
        },
        QStringLiteral("ISS Retido na Fonte"), QStringLiteral("Retido pelo Tomador do serviço"),
        QStringLiteral("Não retido (Recolhido pelo Prestador)"));
    secoes << new AppFormSection(
        QStringLiteral("CONFIGURAÇÃO FISCAL (NFS-E)"),
        svColuna(
            {svLinha({{lc, 1}, {nbs, 1}}),
             svLinha({{campo("codMun", QStringLiteral("Código Tributação Municipal"), QStringLiteral("Ex: 010701")), 1},
                      {campo("aliquota", QStringLiteral("Alíquota ISS (%) *"), QStringLiteral("5,00"), false,
                             QStringLiteral("percent")),
                       1}}),
             mun,
             svLinha({{lista(QStringLiteral("Exigibilidade do ISS"), svExigibilidades(), exigibilidade_,
                             [self](const QString& o) {
                               // The dropdown displays the new option itself and nothing else on
                               // the page depends on it, so storing it is enough.
                               if (self) self->exigibilidade_ = o;
                             }),
                       1},
                      {lista(QStringLiteral("Natureza da Operação"), svNaturezas(), natureza_,
                             [self](const QString& o) {
                               if (self) self->natureza_ = o;
                             }),
                       1}}),
             retido}),
        QStringLiteral("Classificação tributária nacional, LC 116/2003 e parâmetros municipais"));
  }
  {
    // The chip and the texts beside it are for display; montar() does not read them. The chip
    // follows the NBS code because choosing or clearing that code rebuilds the page.
    auto* chip = svRotulo(nbs_ && !nbs_->isEmpty() ? QStringLiteral("Herdado do NBS ") + *nbs_
                                                   : QStringLiteral("Padrão da Empresa (NFS-e)"),
                          12, true, AppColors::primary());
    chip->setObjectName(QStringLiteral("chipReforma"));
    auto* caixa = svColuna({svRotulo(QStringLiteral("Regra IBS / CBS Herdada:"), 11, true, QColor(0x64, 0x74, 0x8B)),
                            svRotulo(QStringLiteral("Tributação Normal de Serviços"), 13, true), chip,
                            svRotulo(QStringLiteral("Alíquotas de teste 2026 aplicadas pelo motor fiscal: 0,10% IBS + "
                                                    "0,90% CBS (1,00% total)."),
                                     11, false, QColor(0x64, 0x74, 0x8B))});
    secoes << new AppFormSection(
        QStringLiteral("REFORMA TRIBUTÁRIA (RTC 2026 - IBS E CBS)"),
        svColuna(
            {caixa,
             svLinha(
                 {{campo("cclass", QStringLiteral("cClassTrib (Classificação Fiscal)"), QStringLiteral("0000001")), 1},
                  {lista(QStringLiteral("Indicador de Operação"), svIndicadores(), indOp_,
                         [self](const QString& o) {
                           if (self) self->indOp_ = o;
                         }),
                   1}})}),
        QStringLiteral("Herança e tributação automática de serviços (Emenda Constitucional 132/2023)"));
  }
  {
    auto* ativo = new AppSwitch(
        ativo_,
        [self](bool b) {
          if (!self) return;
          self->ativo_ = b;
          QMetaObject::invokeMethod(
              self,
              [self] {
                if (self) self->reconstruir();
              },
              Qt::QueuedConnection);
        },
        QStringLiteral("Serviço ativo no sistema"),
        QStringLiteral("Habilitado para inclusão em ordens de serviço e emissão de NFS-e"),
        QStringLiteral("Inativo no catálogo (não aparecerá em novas OS ou vendas)"));
    secoes << new AppFormSection(QStringLiteral("STATUS DO SERVIÇO"), ativo,
                                 QStringLiteral("Controle de disponibilidade do serviço no catálogo"));
  }
  AppPageHeader::Options h;
  h.title = edicao ? QStringLiteral("Editar Serviço") : QStringLiteral("Novo Serviço");
  h.subtitle = QStringLiteral("Cadastros > Serviços > ") + (edicao ? QStringLiteral("Editar") : QStringLiteral("Novo"));
  h.onBack = [self] {
    // Nothing may follow this call, as the callback closes the form it belongs to.
    if (self && self->cancelar_) self->cancelar_();
  };
  // Duplicating here and deleting further down are offered just for a stored service, since both
  // start from an existing record.
  if (edicao) {
    auto* dup = AppButton::secondary(QStringLiteral("Duplicar Serviço"), [self] {
      if (self) self->duplicar();
    });
    dup->setIconName(QStringLiteral("content_copy"));
    h.extraActions = {dup};
  }
  AppFormFooter::Options f;
  f.onCancel = h.onBack;
  f.saveLabel = edicao ? QStringLiteral("Salvar Alterações") : QStringLiteral("Cadastrar Serviço");
  f.onSave = [self] {
    if (self) self->salvar();
  };
  // A page built while a save is running starts with its footer in the saving state.
  f.isSaving = salvando_;
  if (edicao) {
    f.onDelete = [self] {
      if (self) self->excluir();
    };
    f.deleteLabel = QStringLiteral("Excluir Serviço");
  }
  // salvar() switches the saving state through this pointer, so it has to be renewed with each
  // page.
  rodape_ = new AppFormFooter(f);
  AppFormPage::Options p;
  p.header = new AppPageHeader(h);
  p.children = secoes;
  p.footer = rodape_;
  p.width = AppFormWidth::compact;
  p.onSave = f.onSave;
  auto* pagina = new AppFormPage(p);
  // There is no old page on the first run. Later ones are hidden and taken out of the layout now
  // but deleted afterwards, so that a handler of one of their widgets that is still running keeps
  // its object.
  if (pagina_) {
    pagina_->hide();
    raiz_->removeWidget(pagina_);
    pagina_->deleteLater();
  }
  pagina_ = pagina;
  raiz_->addWidget(pagina);
}

// Both checks run before their results are combined. Joining the two calls directly with && would
// stop at the first empty field and leave the second unmarked. A field that has been filled in
// gets its error cleared by the empty text.
bool ServicoFormPage::validar() {
  auto exigir = [this](const char* n, const QString& msg) {
    AppTextField* f = campo(QString::fromLatin1(n));
    const bool vazio = f->text().trimmed().isEmpty();
    f->setErrorText(vazio ? msg : QString());
    return !vazio;
  };
  const bool a = exigir("codigo", QStringLiteral("Informe o código"));
  const bool b = exigir("descricao", QStringLiteral("Informe a descrição"));
  return a && b;
}

// Assembles a new model from the members and the fields on screen. A model field that is set
// neither by the form nor by the block for existing records goes out with its default value, so a
// new column needs a line here to survive an edit.
ServicoModel ServicoFormPage::montar() const {
  ServicoModel s;
  // Carries over what the form does not show. A copy skips this block and keeps the model's
  // default identity and version, which makes the save a new record instead of a change to the
  // original.
  if (original_ && !copia_) {
    s.id = original_->id;
    s.criadoEm = original_->criadoEm;
    s.version = original_->version;  // the save writes over the version shown
    s.listaServicoId = original_->listaServicoId;
    s.regraTributariaId = original_->regraTributariaId;
    // The id belongs to the NBS code it was stored with, so it is kept only while that code is
    // unchanged; otherwise id and code would name different entries.
    if (nbs_ == original_->nbsCodigo) s.nbsId = original_->nbsId;
  }
  s.empresaId = empresa_.id;
  s.codigoInterno = campo(QStringLiteral("codigo"))->text().trimmed();
  s.descricao = campo(QStringLiteral("descricao"))->text().trimmed();
  s.descricaoCompleta = svTexto(descCompleta_ ? descCompleta_->text() : descCompletaTexto_);
  s.unidade = unidade_.trimmed().toUpper();
  QString preco = campo(QStringLiteral("valor"))->text();
  // The order matters: the thousands dots must go before the comma becomes the decimal point.
  // "1.234,56" turns into "1234,56", then "1234.56", and ends as 123456 cents.
  preco.remove(QLatin1Char('.')).replace(QLatin1Char(','), QLatin1Char('.'));
  bool ok = false;
  const double reais = preco.trimmed().toDouble(&ok);
  // Rounded because a binary fraction can fall just short: 19.99 * 100 gives 1998.9999999999998,
  // which a plain cast would cut to 1998. Text that is not a number counts as zero.
  s.valorPadraoCentavos = ok ? static_cast<qint64>(std::llround(reais * 100.0)) : 0;
  // Unlike in the price, a dot is kept as a decimal point, so "2,5" and "2.5" both give 2.5. Empty
  // or unreadable text leads to 5.0, the rate a new service starts with.
  const double aliq = QString(campo(QStringLiteral("aliquota"))->text())
                          .replace(QLatin1Char(','), QLatin1Char('.'))
                          .trimmed()
                          .toDouble(&ok);
  s.aliquotaIss = ok ? aliq : 5.0;
  // a service without its LC 116 item keeps none, so that the warning stays true
  if (lc116_ && !lc116_->trimmed().isEmpty()) {
    s.codigoListaServico = lc116_->trimmed();
    s.codigoTributacaoNacional = formatarCodigoTributacaoNacional(*lc116_);
  }
  s.codigoTributacaoMunicipal = svTexto(campo(QStringLiteral("codMun"))->text());
  s.cclassTrib = svTexto(campo(QStringLiteral("cclass"))->text());
  s.nbsCodigo = nbs_ && !nbs_->isEmpty() ? nbs_ : std::nullopt;
  s.indicadorOperacaoIbscbs = svAntesDoTraco(indOp_);
  bool okExig = false;
  // Takes the number from the option text, so "3 - Isenção" gives 3, and falls back to 1 if there
  // is none.
  const int exig = svAntesDoTraco(exigibilidade_).toInt(&okExig);
  s.exigibilidadeIss = okExig ? exig : 1;
  s.naturezaOperacao = svAntesDoTraco(natureza_);
  s.municipioIncidenciaIbge = municipio_;
  s.municipioIncidenciaNome = municipioRotulo_;
  s.issRetidoPadrao = issRetido_;
  s.ativo = ativo_;
  return s;
}

void ServicoFormPage::salvar() {
  // salvando_ turns away a second request while one is running. Validation marks the fields
  // itself, so a failed check needs no message here.
  if (salvando_ || !validar()) return;
  salvando_ = true;
  rodape_->setSaving(true);
  // Decides the wording of the success message: a copy counts as a new service.
  const bool edicao = isEdicao() && !copia_;
  try {
    const ServicoModel s = montar();
    // The permission is demanded before the repository is touched, and an exception from it ends
    // in the same handler as a failed write. Holding the result in a named variable keeps it alive
    // until the try block ends; an unnamed temporary would be gone before the write.
    const auto ato = GuardaDeAcesso::exigirGestaoDeProdutos(QStringLiteral("gravar serviços"), deps_.banco());
    ServicoRepository repo({deps_.banco(), &deps_.fila()});
    repo.salvar(s);
    // Success is not taken from the mere return of salvar(): the record must be found again under
    // its id and carry the code just sent.
    const auto lido = repo.obterPorId(s.id);
    if (!lido || lido->codigoInterno != s.codigoInterno)
      throw AppException(QStringLiteral("o serviço não foi encontrado após a gravação."));
  } catch (const std::exception& e) {
    // Freeing the flag and the footer before the popup leaves the form open with its contents,
    // ready for another attempt.
    salvando_ = false;
    rodape_->setSaving(false);
    showBlurredPopup(this, QString::fromUtf8(e.what()), QStringLiteral("Erro ao Salvar Serviço"), PopupType::error);
    return;
  }
  AppToast::success(window(), edicao ? QStringLiteral("Serviço atualizado com sucesso!")
                                     : QStringLiteral("Serviço cadastrado com sucesso!"));
  // Reset before the callback, because the list closes this form there and its members should not
  // be touched afterwards.
  salvando_ = false;
  if (salvo_) salvo_();
}

// Turns the open form into a copy; nothing is stored until the user saves. From then on montar()
// leaves out the original's id and version, so the original record stays as it is.
void ServicoFormPage::duplicar() {
  if (!isEdicao()) return;
  copia_ = true;
  if (AppTextField* c = campo(QStringLiteral("codigo")))
    c->setText(QStringLiteral("SRV-%1").arg(QDateTime::currentMSecsSinceEpoch() % 10000));
  AppToast::info(window(), QStringLiteral("Serviço duplicado com novo código! Ajuste e clique em Salvar."));
}

void ServicoFormPage::excluir() {
  if (!original_) return;
  QPointer<ServicoFormPage> self(this);
  const ServicoModel s = *original_;
  ConfirmDeleteDialog::open(
      window(), QStringLiteral("Excluir Serviço?"),
      QStringLiteral("Deseja realmente remover o serviço \"%1\"? Esta ação removerá o item do catálogo.")
          .arg(s.descricao),
      [self, s] {
        if (!self) return;
        try {
          const auto ato =
              GuardaDeAcesso::exigirGestaoDeProdutos(QStringLiteral("excluir serviços"), self->deps_.banco());
          ServicoRepository({self->deps_.banco(), &self->deps_.fila()}).excluir(s.id);
        } catch (const std::exception& e) {
          showBlurredPopup(self, QString::fromUtf8(e.what()), QStringLiteral("Erro ao Excluir"), PopupType::error);
          return;
        }
        // The same callback as after a save: the list closes the form and reads its rows again,
        // which makes the deleted one disappear.
        if (self->salvo_) self->salvo_();
      });
}

// ---------------------------------------------------------------- screen

ServicosScreen::ServicosScreen(ServicosDependencias deps, QWidget* parent) : QWidget(parent), deps_(std::move(deps)) {
  setObjectName(QStringLiteral("ServicosScreen"));
  deps_.completar();
  // The stack must exist before construir() adds the list page to it. No rows are read here; that
  // waits for the first show event.
  pilha_ = AppListFormStack::fill(this);
  construir();
}

ServicosScreen::~ServicosScreen() = default;

// Reading on the first show means that creating the screen costs no query. The flag is set before
// the read, so a further show event during it starts no second one. Later shows do not refresh the
// list.
void ServicosScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (carregado_) return;
  carregado_ = true;
  carregar();
}

// Creates the header, search bar and table once; atualizar() refills them afterwards. The
// callbacks hold a guarded pointer, so one that fires after the screen is gone does nothing.
void ServicosScreen::construir() {
  QPointer<ServicosScreen> self(this);
  AppPageHeader::Options h;
  h.title = QStringLiteral("Catálogo de Serviços");
  h.subtitle = QStringLiteral("Cadastros > Serviços");
  h.onNew = [self] {
    if (self) self->abrirFormulario(std::nullopt);
  };
  h.newLabel = QStringLiteral("Novo Serviço");
  auto* resumo = new QWidget;
  resumo_ = new QVBoxLayout(resumo);
  resumo_->setContentsMargins(0, 0, 0, 0);
  ListActionBar::Options b;
  b.searchHint = QStringLiteral("Buscar por descrição, código interno, item LC 116 ou NBS...");
  b.onSearchChanged = [self](const QString& t) {
    if (self) self->setBusca(t);
  };
  b.onClearFilters = [self] {
    if (!self) return;
    // Empties the visible text as well as the stored filter. The call to setBusca() that follows
    // does not rely on the field reporting a change made by code.
    if (self->barra_ && self->barra_->searchField()) self->barra_->searchField()->setText({});
    self->setBusca({});
  };
  barra_ = new ListActionBar(b);
  AppDataTable::Options t;
  // The last argument is the key under which atualizar() puts the column's text into its row maps.
  // The colour rules below address columns by position, so inserting one means shifting their
  // indexes.
  t.columns = {AppDataColumn::of(QStringLiteral("DESCRIÇÃO"), 4, {}, Qt::AlignLeft, QStringLiteral("descricao")),
               AppDataColumn::of(QStringLiteral("CÓDIGO"), 2, {}, Qt::AlignLeft, QStringLiteral("codigo")),
               AppDataColumn::of(QStringLiteral("VALOR PADRÃO"), 2, {}, Qt::AlignLeft, QStringLiteral("valor")),
               AppDataColumn::of(QStringLiteral("FISCAL NFS-E"), 1, 140.0, Qt::AlignCenter, QStringLiteral("fiscal")),
               AppDataColumn::of(QStringLiteral("STATUS"), 1, 90.0, Qt::AlignCenter, QStringLiteral("status"))};
  t.columns[2].color = [](const QVariantMap&) { return QColor(0x16, 0xA3, 0x4A); };
  // The colour is decided by the displayed word, so "Configurado" here must stay identical to the
  // text atualizar() writes. The same goes for "Ativo" in the next rule.
  t.columns[3].color = [](const QVariantMap& r) {
    return r.value(QStringLiteral("fiscal")).toString() == QLatin1String("Configurado") ? QColor(0x16, 0xA3, 0x4A)
                                                                                        : QColor(0xD9, 0x77, 0x06);
  };
  t.columns[4].color = [](const QVariantMap& r) {
    return r.value(QStringLiteral("status")).toString() == QLatin1String("Ativo") ? QColor(0x16, 0xA3, 0x4A)
                                                                                  : QColor(0x64, 0x74, 0x8B);
  };
  AppDataColumn acoes = AppDataColumn::of(QStringLiteral("AÇÕES"), 1, 90.0, Qt::AlignRight, {});
  // The table reports a row number, which is looked up in lista_; the two agree because
  // atualizar() passes one row per service in that order. The range check covers a number that no
  // longer fits after a reload.
  acoes.actions = {AppRowAction{QStringLiteral("edit"), QStringLiteral("Editar Serviço"),
                                [self](int i) {
                                  if (self && i >= 0 && i < self->lista_.size())
                                    self->abrirFormulario(self->lista_.at(i));
                                },
                                QColor(0x25, 0x63, 0xEB)},
                   AppRowAction{QStringLiteral("delete"), QStringLiteral("Excluir Serviço"),
                                [self](int i) {
                                  if (self && i >= 0 && i < self->lista_.size())
                                    self->excluirServico(self->lista_.at(i));
                                },
                                QColor(0xDC, 0x26, 0x26)}};
  t.columns.append(acoes);
  t.emptyTitle = QStringLiteral("Nenhum serviço cadastrado");
  t.emptySubtitle = QStringLiteral("Clique no botão acima para cadastrar serviços e tabelas de preço.");
  t.itemLabel = QStringLiteral("registros");
  t.onRowTap = [self](int i) {
    if (self && i >= 0 && i < self->lista_.size()) self->abrirFormulario(self->lista_.at(i));
  };
  tabela_ = new AppDataTable(t);
  listaPagina_ = AppListFormStack::addList(pilha_, h, resumo, barra_, tabela_);
}

// Reads the company again each time and limits the services to it, or applies no company filter
// when there is none. If a read fails, lista_ keeps its previous rows. atualizar() runs in either
// case, which also ends the loading state.
void ServicosScreen::carregar() {
  if (tabela_) tabela_->setLoading(true);
  try {
    empresa_ = EmpresaRepository(deps_.banco()).getEmpresaPrincipal();
    lista_ = ServicoRepository({deps_.banco(), &deps_.fila()})
                 .listar(false, empresa_ ? std::optional<QString>(empresa_->id) : std::nullopt, svTexto(busca_));
  } catch (const std::exception& e) {
    showBlurredPopup(this, QStringLiteral("Não foi possível listar os serviços: ") + QString::fromUtf8(e.what()),
                     QStringLiteral("Erro ao Carregar"), PopupType::error);
  }
  atualizar();
}

// Goes back to the repository for each new text instead of filtering the loaded rows. carregar()
// treats blank text as no filter.
void ServicosScreen::setBusca(const QString& texto) {
  busca_ = texto;
  carregar();
}

// Draws the table and the totals from lista_ and busca_ without any query of its own.
void ServicosScreen::atualizar() {
  QList<QVariantMap> linhas;
  int ativos = 0;
  qint64 soma = 0;
  for (const ServicoModel& s : lista_) {
    if (s.ativo) ++ativos;
    soma += s.valorPadraoCentavos;
    const bool configurado = s.codigoListaServico && !s.codigoListaServico->trimmed().isEmpty();
    QString descricao = s.descricao;
    // The detailed text is appended only if it differs from the short one, to avoid showing the
    // same words twice. simplified() turns its line breaks into single spaces so that it fits a
    // table row.
    if (s.descricaoCompleta && !s.descricaoCompleta->trimmed().isEmpty() && *s.descricaoCompleta != s.descricao)
      descricao += QStringLiteral("  ·  ") + s.descricaoCompleta->simplified();
    linhas.append({{QStringLiteral("descricao"), descricao},
                   {QStringLiteral("codigo"), s.codigoInterno},
                   {QStringLiteral("valor"), CurrencyFormatter::formatCentavos(s.valorPadraoCentavos)},
                   {QStringLiteral("fiscal"), configurado ? QStringLiteral("Configurado") : QStringLiteral("Pendente")},
                   {QStringLiteral("status"), s.ativo ? QStringLiteral("Ativo") : QStringLiteral("Inativo")}});
  }
  tabela_->setItems(linhas);
  tabela_->setLoading(false);
  tabela_->setTotalCount(static_cast<int>(linhas.size()));
  AppListBars::showClearFilters(barra_, !busca_.trimmed().isEmpty());
  // The totals are created anew below, so without this the old ones would pile up in the layout.
  AppListBars::clearSummary(resumo_);
  const int inativos = static_cast<int>(lista_.size()) - ativos;
  // The mean covers the listed services, inactive ones included, and so changes with the search.
  // It is rounded to a whole cent, halves upwards: 1000 and 1001 give 1000.5 and thus 1001. An
  // empty list is caught first, as it would divide by zero.
  const qint64 media =
      lista_.isEmpty() ? 0 : std::llround(static_cast<double>(soma) / static_cast<double>(lista_.size()));
  resumo_->addWidget(new SummaryHeader({{QStringLiteral("Total de Serviços"),
                                         QString::number(lista_.size()),
                                         QStringLiteral("cadastrados no sistema"),
                                         {},
                                         {}},
                                        {QStringLiteral("Serviços Ativos"),
                                         QString::number(ativos),
                                         QStringLiteral("disponíveis para NFS-e / OS"),
                                         QColor(0x16, 0xA3, 0x4A),
                                         {}},
                                        {QStringLiteral("Serviços Inativos"),
                                         QString::number(inativos),
                                         QStringLiteral("fora de catálogo"),
                                         inativos == 0 ? QColor(0x64, 0x74, 0x8B) : QColor(0xDC, 0x26, 0x26),
                                         {}},
                                        {QStringLiteral("Preço Médio Padrão"),
                                         CurrencyFormatter::formatCentavos(media),
                                         QStringLiteral("média por serviço"),
                                         AppColors::primary(),
                                         {}}},
                                       QStringLiteral("TOTALIZADORES")));
}

void ServicosScreen::abrirFormulario(const std::optional<ServicoModel>& servico) {
  // The form takes a copy of the company and stamps its id on what it saves, so it cannot be
  // opened without one.
  if (!empresa_) {
    showBlurredPopup(this, QStringLiteral("Configure a empresa emissora antes de cadastrar serviços."),
                     QStringLiteral("Empresa Não Configurada"), PopupType::warning);
    return;
  }
  // There is one form at a time; one that is still open is closed without saving its contents or
  // reloading the list.
  if (form_) fecharFormulario(false);
  QPointer<ServicosScreen> self(this);
  form_ = new ServicoFormPage(
      servico, *empresa_, deps_,
      [self] {
        if (self) self->fecharFormulario(false);
      },
      [self] {
        // The form calls this after a save and after a deletion alike, and both change the rows;
        // cancelling above needs no reload.
        if (self) self->fecharFormulario(true);
      });
  AppListFormStack::open(pilha_, form_, servico ? servico->id : QStringLiteral("novo"));
}

void ServicosScreen::fecharFormulario(bool recarregar) {
  // If closing does not succeed the method ends here, so the rows are not read again.
  if (!AppListFormStack::closeForm(pilha_, listaPagina_, form_)) return;
  if (recarregar) carregar();
}

void ServicosScreen::excluirServico(const ServicoModel& s) {
  QPointer<ServicosScreen> self(this);
  // Copied because s refers to an element of lista_, which a reload can replace before the
  // question is answered.
  const QString id = s.id;
  ConfirmDeleteDialog::open(
      window(), QStringLiteral("Excluir Serviço?"),
      QStringLiteral("Deseja realmente remover o serviço \"%1\"? Esta ação removerá o item do catálogo.")
          .arg(s.descricao),
      [self, id] {
        if (!self) return;
        try {
          const auto ato =
              GuardaDeAcesso::exigirGestaoDeProdutos(QStringLiteral("excluir serviços"), self->deps_.banco());
          ServicoRepository({self->deps_.banco(), &self->deps_.fila()}).excluir(id);
        } catch (const std::exception& e) {
          Log::warn(QStringLiteral("[Serviços] Exclusão falhou: ") + QString::fromUtf8(e.what()));
          showBlurredPopup(self, QString::fromUtf8(e.what()), QStringLiteral("Erro ao Excluir"), PopupType::error);
        }
        // Also runs after a failed deletion, so that the table shows what the database now holds.
        self->carregar();
      });
}
