/*
 * Shows MDF-e manifests on five pages behind a bar of menu buttons: trip monitor, own-cargo form,
 * XML import, closing at SEFAZ and checking of the NF-e carried. Pages are drawn from
 * servico().manifestos(), and changes of menu, status filter, selection or manifest list end in
 * reconstruir(), which throws away and rebuilds the bar and four pages. The form page is built
 * once and kept, so the lists behind its combos must be loaded before construir(). What has to
 * outlast a rebuild (search term, filter, chosen manifest, typed closing place) lives in members,
 * not in widgets. Work on the service goes through runInBackground; its callbacks check that the
 * screen still exists, refresh it, show a popup and emit a signal.
 */
#include "screens/transporte/mdfe_screen.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPixmap>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStringDecoder>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

#include "core/database/database_helper.h"
#include "core/utils/currency_formatter.h"
#include "core/utils/document_formatter.h"
#include "core/utils/document_normalizer.h"
#include "core/utils/log.h"
#include "core/utils/mask_utils.h"
#include "core/utils/run_in_background.h"
#include "core/widgets/app_toast.h"
#include "platform/seletor_arquivos.h"
#include "repositories/empresa_repository.h"
#include "repositories/motorista_repository.h"
#include "repositories/pre_entrada_repository.h"
#include "repositories/veiculo_repository.h"
#include "screens/entrada/entrada_telas.h"
#include "screens/fiscal/xml_guardado.h"
#include "services/fiscal/mdfe_service.h"
#include "services/sync_service/sync_outbox_port.h"
#include "widgets/blurred_popup.h"
#include "widgets/button/app_button.h"

namespace {

// name, label, initial text, hint; a sample is a grey hint only, never a value that could
// reach a manifest
const char* const kCamposEmissao[][4] = {
    {"ufOrigem", "UF de Origem / Carregamento *", "", "Ex.: SP"},
    {"ufDestino", "UF de Destino / Descarregamento *", "", "Ex.: SP"},
    {"municipioDescarregamento", "Município de Descarregamento *", "", "Ex.: São Paulo"},
    {"placa", "Placa do Veículo *", "", "Ex.: BRA2E19"},
    {"ufPlaca", "UF da Placa *", "", "Ex.: SP"},
    {"rntrc", "RNTRC (ANTT)", "", "Opcional"},
    {"renavam", "RENAVAM", "", "Opcional"},
    {"tara", "Tara (Kg)", "", "Do veículo cadastrado"},
    {"capacidadeKg", "Capacidade (Kg)", "", "Do veículo cadastrado"},
    {"motoristaNome", "Nome Completo do Motorista *", "", "Ex.: JOSÉ DA SILVA SANTOS"},
    {"motoristaCpf", "CPF do Motorista *", "", "000.000.000-00"},
    {"peso", "Peso Bruto da Carga (Kg) *", "", "Ex.: 1250,50"},
    {"valor", "Valor Total da Carga (R$) *", "", "Ex.: 18500,00"},
    {"seguradora", "Nome da Seguradora", "", "Ex.: Seguradora Exemplo S.A."},
    {"apolice", "Nº da Apólice de Seguro", "", "Ex.: 0892.441.992"},
    {"chaveNfe", "Chave de Acesso da NF-e (44 dígitos) ou Leitor de Código de Barras", "",
     "Digite ou bipe a chave da NF-e..."},
};
// cleared by "Limpar Formulário"
const QStringList kLimpos = {QStringLiteral("placa"),         QStringLiteral("rntrc"),        QStringLiteral("renavam"),
                             QStringLiteral("motoristaNome"), QStringLiteral("motoristaCpf"), QStringLiteral("peso"),
                             QStringLiteral("valor"),         QStringLiteral("chaveNfe"),     QStringLiteral("tara"),
                             QStringLiteral("capacidadeKg")};

// Wrapping is on by default so that a long text grows downwards instead of widening the page;
// callers that need one line, such as the status badge and the rows of keys, switch it off
// afterwards. estilo is read as Latin-1, so keep it to plain ASCII style rules and pass accented
// words through texto.
QLabel* rotulo(const QString& texto, const char* estilo = nullptr) {
  auto* l = new QLabel(texto);
  l->setWordWrap(true);
  if (estilo) l->setStyleSheet(QString::fromLatin1(estilo));
  return l;
}

// The moment is turned into local time before formatting, so one kept as 15:00 UTC reads 12:00 on
// a machine three hours behind. A missing date gives an empty string, and callers that want a word
// in its place test the optional themselves.
QString dataHora(const std::optional<QDateTime>& d) {
  return d ? d->toLocalTime().toString(QStringLiteral("dd/MM/yyyy HH:mm")) : QString();
}

// The locale is fixed to Brazil whatever the machine uses, with two decimals and grouped
// thousands: 1250.5 becomes "1.250,50".
QString peso(double kg) { return QLocale(QLocale::Portuguese, QLocale::Brazil).toString(kg, 'f', 2); }

// Amounts stay whole centavos until they are shown, so the sums made in the monitor carry no
// rounding error.
QString dinheiro(qint64 centavos) { return CurrencyFormatter::formatCentavos(centavos); }

// The frame is returned without a parent; the layout that receives it takes it over. The style
// rule selects by the object name set here, so the two texts must change together.
QFrame* caixa() {
  auto* f = new QFrame;
  f->setObjectName(QStringLiteral("mdfeCaixa"));
  f->setFrameShape(QFrame::StyledPanel);
  // the box alone: a sheet for every frame inside painted the kit's buttons (frames too) white
  f->setStyleSheet(
      QStringLiteral("QFrame#mdfeCaixa { border: 1px solid #d0d7de; border-radius: 8px; background: #ffffff; }"));
  return f;
}

// The scroll area takes ownership of conteudo, so deleting the area in reconstruir() deletes the
// whole page. With setWidgetResizable the page follows the width of the area, which is what lets
// the wrapped labels reflow instead of being cut.
QWidget* rolavel(QWidget* conteudo) {
  auto* s = new QScrollArea;
  s->setWidgetResizable(true);
  s->setFrameShape(QFrame::NoFrame);
  s->setWidget(conteudo);
  return s;
}

// Takes items from the front until none is left, so the layout itself stays in place and can be
// filled again. Widgets go through deleteLater(): the button whose click led here is often in the
// layout being emptied, and an immediate delete would destroy it while its own handler is running.
void esvaziar(QLayout* layout) {
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      // The deferred delete leaves the old widget a child of the page until control returns to the
      // event loop; hidden, it can't show beside its replacement.
      w->hide();
      w->deleteLater();
    }
    // A nested layout is its own item, so deleting the item frees the layout but not the widgets
    // it arranged. They have to be cleared first, or they would stay on the page with nothing
    // placing them.
    if (QLayout* l = item->layout()) esvaziar(l);
    delete item;
  }
}

}  // namespace

// Three steps in a fixed order: fill in the dependencies, load the lists, build the widgets. The
// form makes its combos once from transportadoras_, rotas_, veiculos_ and motoristas_, so a list
// filled after construir() would never be offered. A load that throws is logged and leaves its
// list short or empty; with an empty list the form has no such combo and the user types the data.
MdfeScreen::MdfeScreen(Dependencias deps, QWidget* parent) : QWidget(parent), deps_(std::move(deps)) {
  // A null dependency is replaced by an object of its own, so listarAtivas() can be called below
  // without a null test.
  if (!deps_.transportadoras) deps_.transportadoras = std::make_shared<TransportadorasIndisponiveis>();
  if (!deps_.rotas) deps_.rotas = std::make_shared<RotasIndisponiveis>();
  try {
    transportadoras_ = deps_.transportadoras->listarAtivas();
  } catch (const std::exception& e) {
    Log::warn(QStringLiteral("[MDF-e] Erro ao carregar transportadoras: ") + QString::fromUtf8(e.what()));
  }
  // Routes have their own try, so a failure among the carriers doesn't keep them from being read.
  try {
    rotas_ = deps_.rotas->listarAtivas();
  } catch (const std::exception& e) {
    Log::warn(QStringLiteral("[MDF-e] Erro ao carregar rotas: ") + QString::fromUtf8(e.what()));
  }
  // Drivers and vehicles share one try and are read in that order. If the drivers can't be read
  // the vehicles aren't tried; if the vehicles fail, the drivers already gathered stay available
  // in the form. Without deps_.frota both lists are empty.
  if (deps_.frota) {
    try {
      for (const MotoristaModel& m : MotoristaRepository(*deps_.frota).listar(true)) motoristas_ << m;
      // a manifest's vehicle is the traction one
      for (const VeiculoModel& v : VeiculoRepository(*deps_.frota).listar(true))
        if (v.ativo) veiculos_ << v;
    } catch (const std::exception& e) {
      Log::warn(QStringLiteral("[MDF-e] Erro ao carregar motoristas e veículos: ") + QString::fromUtf8(e.what()));
    }
  }
  // the screen's own fields take the kit's look: a light border, the primary colour on focus
  setStyleSheet(
      QStringLiteral("QLineEdit { border: 1px solid #CBD5E1; border-radius: 8px;"
                     " padding: 6px 10px; background: #FFFFFF; color: #0F172A; }"
                     "QLineEdit:focus { border: 1px solid #2563EB; }"));
  // Must come before the background load below, whose callback calls reconstruir() and so needs
  // barraMenus_ and pilha_. Until that load ends the pages show what the service already holds.
  construir();
  // The load can finish after the screen was closed. QPointer turns null when the widget is
  // destroyed, so the callback can tell and leave; a captured this would dangle.
  QPointer<MdfeScreen> self(this);
  // The worker is given the service itself and doesn't touch the screen. That makes it a condition
  // that the service outlives a running job, here and in the other background calls of this
  // screen.
  MdfeService* s = &servico();
  // The bool isn't read by the callback. The call is there so that the service lists its manifests
  // before the pages ask for manifestos() again. The rebuild and carregado() follow after a
  // failure too, so whoever waits for the signal isn't left hanging.
  runInBackground<bool>(
      this, [s] { return !s->listarManifestos().isEmpty(); },
      [self](bool, std::exception_ptr erro) {
        if (!self) return;
        if (erro) Log::warn(QStringLiteral("[MDF-e] Erro ao carregar manifestos: ") + describeException(erro));
        self->reconstruir();
        emit self->carregado();
      });
}

MdfeScreen::~MdfeScreen() = default;

// An injected database wins over the shared one of DatabaseHelper. The choice is made at each call
// and returned as a shared pointer, so a background job that keeps a copy keeps the database
// alive.
std::shared_ptr<Database> MdfeScreen::db() const {
  return deps_.database ? deps_.database : DatabaseHelper::instance().database();
}

// Same rule as db(): an injected service first, then the shared instance. Pages and actions alike
// ask here, so what an action changes is what the next rebuild reads.
MdfeService& MdfeScreen::servico() const { return deps_.servico ? *deps_.servico : MdfeService::instance(); }

// Title and text are stored before the popup opens, so the last message can still be read once the
// popup is gone. tipo is cast straight to PopupType; pass only a value cast from that enum.
void MdfeScreen::avisar(const QString& texto, const QString& titulo, int tipo) {
  ultimoTitulo_ = titulo;
  ultimaMensagem_ = texto;
  showBlurredPopup(this, texto, titulo, static_cast<PopupType>(tipo));
}

// Reads the note's number out of the access key for display. A key under 34 characters has no
// complete number field, so the caller's position in the list, counted from 1, is returned in its
// place.
QString MdfeScreen::numeroNfeDaChave(const QString& chave, int posicao) {
  if (chave.size() < 34) return QString::number(posicao);
  // An NF-e key opens with 2 digits of state, 4 of year and month, 14 of CNPJ, 2 of model and 3 of
  // series, 25 in all; the 9 after them are the number. Leading zeros are then dropped but the
  // last character is kept: "000012345" gives "12345" and "000000000" gives "0".
  QString n = chave.mid(25, 9);
  while (n.size() > 1 && n.startsWith(QLatin1Char('0'))) n.remove(0, 1);
  return n;
}

// Reads a number typed the Brazilian way or with a decimal point. "1.250,50" has a comma, so its
// points go and it gives 1250.5; "18.500" matches the groups of three and gives 18500; "1.5"
// matches neither and stays 1.5. Empty, unreadable, infinite or NaN text gives 0, so a caller
// can't tell those from a typed zero.
double MdfeScreen::lerDecimal(const QString& texto) {
  QString t = texto.trimmed();
  // points are grouping only beside a decimal comma or between groups of three: "1.5" is
  // one and a half, never fifteen
  static const QRegularExpression milhares(QStringLiteral("^-?[0-9]{1,3}(\\.[0-9]{3})+$"));
  // Grouping points must go before the comma is turned into a point. In the other order the
  // decimal mark would be removed with them and "1.250,50" would be read as 125050.
  if (t.contains(QLatin1Char(',')) || milhares.match(t).hasMatch()) t.remove(QLatin1Char('.'));
  t.replace(QLatin1Char(','), QLatin1Char('.'));
  bool ok = false;
  const double v = t.toDouble(&ok);
  return ok && std::isfinite(v) ? v : 0;
}

// Runs once, from the constructor. It lays out the title, the empty menu bar and the stack, puts
// the form in its place and leaves the bar and the remaining pages to reconstruir().
void MdfeScreen::construir() {
  auto* raiz = new QVBoxLayout(this);
  raiz->setContentsMargins(16, 16, 16, 16);
  auto* titulo = rotulo(QStringLiteral("MDF-e • Gestão e Emissão de Manifestos"), "font-size: 20px; font-weight: 600;");
  raiz->addWidget(titulo);
  raiz->addWidget(
      rotulo(QStringLiteral("Controle de viagens, emissão de carga própria, importação XML e encerramento SEFAZ"),
             "color: #57606a;"));
  barraMenus_ = new QWidget;
  // A layout created with a widget as parent installs itself on it. reconstruir() relies on
  // finding a QHBoxLayout here when it casts the bar's layout to add the stretch.
  new QHBoxLayout(barraMenus_);
  barraMenus_->layout()->setContentsMargins(0, 8, 0, 8);
  raiz->addWidget(barraMenus_);
  pilha_ = new QStackedWidget;
  // Blank pages hold the five places, because the SubMenu value is used directly as stack index
  // and the swap in reconstruir() replaces a page that is already at its index. A new menu needs a
  // place here, a button and a page.
  for (int i = 0; i < 5; ++i) pilha_->addWidget(new QWidget);
  raiz->addWidget(pilha_, 1);
  // the emission form keeps what was typed while the screen is open
  pilha_->removeWidget(pilha_->widget(1));
  // The form has to be in before the first reconstruir(), which looks up ufOrigem through campo()
  // to suggest the company's state. Without the field that step is skipped.
  pilha_->insertWidget(1, rolavel(construirEmissao()));
  reconstruir();
}

// Redraws the screen from the service's list and the members. Widgets of the bar and of pages 0,
// 2, 3 and 4 don't survive this call, so don't hold a pointer to one across it; campoBusca_ and
// listaMonitor_ are set afresh by construirMonitor(). Page 1, the form, is left alone apart from
// an empty state of origin.
void MdfeScreen::reconstruir() {
  const QList<MdfeModel> todos = servico().manifestos();
  // the sub-menu with its badges
  esvaziar(barraMenus_->layout());
  // Counts what still has to be closed, for the badge on the closing button. With ten manifests of
  // which three are AUTORIZADO, the monitor shows (10) and the closing button (3); a count of zero
  // shows no badge.
  int autorizados = 0;
  for (const MdfeModel& m : todos) autorizados += m.status == QLatin1String("AUTORIZADO") ? 1 : 0;
  const QPair<SubMenu, QString> botoes[] = {
      {SubMenu::monitor, QStringLiteral("Monitor de Viagens")},
      {SubMenu::emissao, QStringLiteral("Emitir Carga Própria")},
      {SubMenu::importacao, QStringLiteral("Importar XML")},
      {SubMenu::encerramento, QStringLiteral("Encerramento SEFAZ")},
      {SubMenu::conferenciaNfe, QStringLiteral("Conferência de NF-e")},
  };
  for (const auto& [menu, texto] : botoes) {
    QString t = texto;
    if (menu == SubMenu::monitor && !todos.isEmpty()) t += QStringLiteral("  (%1)").arg(todos.size());
    if (menu == SubMenu::encerramento && autorizados > 0) t += QStringLiteral("  (%1)").arg(autorizados);
    // menu refers into the local array, which is gone when the button is clicked, so the lambda
    // takes a plain copy of the value.
    const SubMenu alvo = menu;
    auto* b = new AppButton(t, [this, alvo] { irParaMenu(alvo); });
    b->setObjectName(QStringLiteral("menu_%1").arg(static_cast<int>(menu)));
    b->setEmphasis(menu == menu_ ? AppButtonEmphasis::primary : AppButtonEmphasis::standard);
    barraMenus_->layout()->addWidget(b);
  }
  // esvaziar() took the old stretch away with the buttons, so it is added again at each rebuild to
  // keep the buttons to the left.
  static_cast<QHBoxLayout*>(barraMenus_->layout())->addStretch();

  // Puts the new page at the index of the old one, so index and SubMenu value stay matched. The
  // old page is deleted later because the click that asked for the rebuild may come from a button
  // inside it. Removing the page on view also makes the stack move to another one, which the last
  // line of the method puts right.
  const auto trocar = [this](int i, QWidget* novo) {
    QWidget* velho = pilha_->widget(i);
    pilha_->removeWidget(velho);
    velho->deleteLater();
    pilha_->insertWidget(i, novo);
  };
  // a rebuild while typing (a load that ends) must not take the search field from the user
  const bool buscando = campoBusca_ && campoBusca_->hasFocus();
  // Read before the swap: construirMonitor() points campoBusca_ at a new field, and the cursor of
  // the old one would be lost. The text needs no saving, since the new field is created from
  // busca_.
  const int cursor = campoBusca_ ? campoBusca_->cursorPosition() : 0;
  trocar(0, rolavel(construirMonitor()));
  if (buscando && campoBusca_) {
    campoBusca_->setFocus();
    campoBusca_->setCursorPosition(cursor);
  }
  trocar(2, rolavel(construirImportacao()));
  trocar(3, rolavel(construirEncerramento()));
  trocar(4, rolavel(construirConferencia()));
  // the goods leave from the company's own state unless typed otherwise; no state is made up
  if (QLineEdit* uf = campo(QStringLiteral("ufOrigem")); uf && uf->text().trimmed().isEmpty()) {
    // Stays empty when there is no main company or the read throws. The field is then blank, and
    // the required-field check of gravarNovoMdfe() asks for it. As long as it is blank each
    // rebuild tries again, so a state the user erased comes back with the next one.
    QString padrao;
    try {
      if (const auto empresa = EmpresaRepository(db()).getEmpresaPrincipal()) padrao = empresa->uf.trimmed().toUpper();
    } catch (const std::exception&) {
    }
    uf->setText(padrao);
  }
  // Has to come last, after the swaps above have moved the stack's current page.
  pilha_->setCurrentIndex(static_cast<int>(menu_));
}

// Moves to a page, with a manifest to work on where contexto is given. The members must be set
// before reconstruir(), because the new pages read them: menu_ for the highlighted button and the
// page on view, encerramento_ or conferencia_ for the selection. Without contexto, or with it on
// another menu, the earlier selection stays. For closing, the place is prefilled with where the
// manifest says it unloads.
void MdfeScreen::irParaMenu(SubMenu menu, const std::optional<MdfeModel>& contexto) {
  QPixmap anterior;
  // The picture must be taken before the rebuild replaces the old page. Staying on the same menu,
  // or calling this while the stack isn't visible, leaves it null and no fade is made.
  if (menu != menu_ && pilha_->isVisible()) anterior = pilha_->grab();
  menu_ = menu;
  if (contexto && menu == SubMenu::encerramento) {
    encerramento_ = contexto;
    municipioEncerramento_ = contexto->municipioDescarregamento();
    ufEncerramento_ = contexto->ufDescarregamento;
  } else if (contexto && menu == SubMenu::conferenciaNfe) {
    conferencia_ = contexto;
  }
  reconstruir();
  if (!anterior.isNull()) esmaecerVisaoAnterior(anterior);
}

// The old view's picture fades out over the new one.
void MdfeScreen::esmaecerVisaoAnterior(const QPixmap& anterior) {
  // A second change within the fade would stack one cover on another. The earlier cover goes at
  // once, and its effect and animation, being its children, go with it.
  if (auto* velha = pilha_->findChild<QLabel*>(QStringLiteral("transicaoVisoes"), Qt::FindDirectChildrenOnly))
    delete velha;
  auto* capa = new QLabel(pilha_);
  capa->setObjectName(QStringLiteral("transicaoVisoes"));
  // The cover lies over the new page for 200 ms; this lets clicks made in that time reach the page
  // below.
  capa->setAttribute(Qt::WA_TransparentForMouseEvents);
  capa->setGeometry(pilha_->rect());
  capa->setPixmap(anterior);
  auto* efeito = new QGraphicsOpacityEffect(capa);
  efeito->setOpacity(1.0);
  capa->setGraphicsEffect(efeito);
  // Both the effect and the animation have the cover as parent, so the single deleteLater() on
  // finished frees all three.
  auto* anim = new QPropertyAnimation(efeito, "opacity", capa);
  anim->setDuration(200);
  anim->setStartValue(1.0);
  anim->setEndValue(0.0);
  connect(anim, &QPropertyAnimation::finished, capa, &QObject::deleteLater);
  capa->show();
  capa->raise();
  anim->start();
}

void MdfeScreen::setFiltroStatus(const QString& status) {
  filtroStatus_ = status;
  reconstruir();
}

// Sets the search from code. Where the field differs, setText() fires textChanged, which stores
// the term and refills the cards; where it already holds the text no signal comes, so the explicit
// refill below is needed. The comparison also avoids moving the cursor of a field that is already
// right.
void MdfeScreen::setBusca(const QString& texto) {
  busca_ = texto;
  if (campoBusca_ && campoBusca_->text() != texto) campoBusca_->setText(texto);
  preencherListaMonitor();
}

// Status filter and search term must both pass. The term is trimmed and lower-cased, then looked
// for as part of the number, key, plate, issuer's name or driver's name, and one hit is enough:
// "123" finds manifest 1234 and also one whose key contains 123. An empty term filters nothing.
QList<MdfeModel> MdfeScreen::listados() const {
  const QString termo = busca_.trimmed().toLower();
  QList<MdfeModel> lista;
  for (const MdfeModel& m : servico().manifestos()) {
    if (filtroStatus_ != QLatin1String("TODOS") && m.status != filtroStatus_) continue;
    if (!termo.isEmpty()) {
      const QStringList textos = {QString::number(m.numero), m.chaveAcesso, m.veiculoTracao.placa, m.emitenteNome,
                                  m.condutor().nome};
      bool achou = false;
      for (const QString& t : textos) achou |= t.toLower().contains(termo);
      if (!achou) continue;
    }
    lista << m;
  }
  return lista;
}

// Status codes are compared exactly, in capitals. A code not listed here, or an empty one, ends as
// "NÃO AUTORIZADO", so an unknown state isn't shown as valid.
static QString rotuloStatus(const MdfeModel& m) {
  // the true state: a manifest recorded here was never sent for authorisation
  if (m.status == QLatin1String("ENCERRADO")) return QStringLiteral("ENCERRADO / LIBERADO");
  if (m.status == QLatin1String("AUTORIZADO")) return QStringLiteral("AUTORIZADO / EM TRÂNSITO");
  if (m.status == QLatin1String("CANCELADO")) return QStringLiteral("CANCELADO");
  if (m.status == QLatin1String("EM_DIGITACAO")) return QStringLiteral("REGISTRADO LOCALMENTE / NÃO TRANSMITIDO");
  return QStringLiteral("NÃO AUTORIZADO");
}

// Figures and chip counts are taken from the whole list, so they don't move when the user filters
// or searches. Notes and value add up manifests of every status, while the two trip counts look at
// AUTORIZADO and ENCERRADO alone.
QWidget* MdfeScreen::construirMonitor() {
  auto* w = new QWidget;
  auto* v = new QVBoxLayout(w);
  const QList<MdfeModel> todos = servico().manifestos();
  int autorizados = 0, encerrados = 0;
  qint64 notas = 0, valor = 0;
  for (const MdfeModel& m : todos) {
    autorizados += m.status == QLatin1String("AUTORIZADO") ? 1 : 0;
    encerrados += m.status == QLatin1String("ENCERRADO") ? 1 : 0;
    notas += m.quantidadeNfe;
    valor += m.valorTotalCargaCentavos;
  }
  auto* figuras = new QHBoxLayout;
  const QStringList fig[] = {
      {QStringLiteral("Em Trânsito (Ativos)"), QString::number(autorizados),
       QStringLiteral("Manifestos autorizados na SEFAZ")},
      {QStringLiteral("NF-e em Transporte"), QString::number(notas) + QStringLiteral(" notas"),
       QStringLiteral("Documentos fiscais vinculados")},
      {QStringLiteral("Valor Total em Cargas"), dinheiro(valor), QStringLiteral("Somatória de mercadorias")},
      {QStringLiteral("Viagens Encerradas"), QString::number(encerrados),
       QStringLiteral("Descarga concluída / liberados")},
  };
  for (const QStringList& f : fig) {
    QFrame* c = caixa();
    auto* cv = new QVBoxLayout(c);
    cv->addWidget(rotulo(f[0], "color: #57606a;"));
    cv->addWidget(rotulo(f[1], "font-size: 22px; font-weight: 700;"));
    cv->addWidget(rotulo(f[2], "color: #8c959f; font-size: 11px;"));
    figuras->addWidget(c);
  }
  v->addLayout(figuras);

  auto* filtros = new QHBoxLayout;
  // Starts from busca_, so the term survives a rebuild of the page. The handler is connected
  // afterwards and so reacts to later changes only.
  auto* busca = new QLineEdit(busca_);
  busca->setObjectName(QStringLiteral("busca"));
  busca->setPlaceholderText(QStringLiteral("Pesquisar por Nº MDF-e, Chave, Placa, Condutor ou Emitente..."));
  busca->setClearButtonEnabled(true);
  // the clear button is the field's own action
  for (QAction* a : busca->findChildren<QAction*>()) a->setToolTip(QStringLiteral("Limpar busca"));
  // each keystroke refilters the cards only: the field itself stays, with its focus
  connect(busca, &QLineEdit::textChanged, this, [this](const QString& t) {
    busca_ = t;
    preencherListaMonitor();
  });
  campoBusca_ = busca;
  filtros->addWidget(busca, 1);
  // Each pair holds the status code that setFiltroStatus() stores and the text on the button. The
  // code must be one that listados() can match, and it also names the button object.
  const QStringList chips[] = {{QStringLiteral("TODOS"), QStringLiteral("Todos (%1)").arg(todos.size())},
                               {QStringLiteral("AUTORIZADO"), QStringLiteral("Em Trânsito (%1)").arg(autorizados)},
                               {QStringLiteral("ENCERRADO"), QStringLiteral("Encerrados (%1)").arg(encerrados)}};
  for (const QStringList& c : chips) {
    const QString status = c[0];
    auto* b = new AppButton(c[1], [this, status] { setFiltroStatus(status); });
    b->setObjectName(QStringLiteral("filtro_") + c[0]);
    b->setButtonSize(AppButtonSize::small);
    b->setEmphasis(c[0] == filtroStatus_ ? AppButtonEmphasis::primary : AppButtonEmphasis::standard);
    filtros->addWidget(b);
  }
  auto* nova = AppButton::secondary(QStringLiteral("Nova Emissão"), [this] { irParaMenu(SubMenu::emissao); });
  filtros->addWidget(nova);
  v->addLayout(filtros);

  auto* lista = new QWidget;
  lista->setObjectName(QStringLiteral("listaMonitor"));
  auto* lv = new QVBoxLayout(lista);
  lv->setContentsMargins(0, 0, 0, 0);
  // Must be set before preencherListaMonitor() is called below: that method fills the container
  // listaMonitor_ points to and returns at once when there is none.
  listaMonitor_ = lista;
  v->addWidget(lista);
  v->addStretch();
  preencherListaMonitor();
  return w;
}

// Refills the cards and nothing else, which is why typing in the search field doesn't disturb the
// field. Each call runs listados() over the whole list. The cast counts on the container having
// the QVBoxLayout that construirMonitor() gave it.
void MdfeScreen::preencherListaMonitor() {
  if (!listaMonitor_) return;
  auto* v = static_cast<QVBoxLayout*>(listaMonitor_->layout());
  esvaziar(v);
  const QList<MdfeModel> lista = listados();
  // Reached both with no manifest at all and with filters that match none, so the text speaks of
  // the filters and the buttons offer the two ways to get a manifest.
  if (lista.isEmpty()) {
    QFrame* vazio = caixa();
    auto* vv = new QVBoxLayout(vazio);
    vv->addWidget(
        rotulo(QStringLiteral("Nenhum manifesto encontrado para os filtros selecionados."), "font-weight: 600;"));
    vv->addWidget(rotulo(
        QStringLiteral("Experimente emitir um manifesto ou importar o arquivo XML recebido da transportadora.")));
    auto* bs = new QHBoxLayout;
    auto* emitir =
        AppButton::secondary(QStringLiteral("Emitir MDF-e Próprio"), [this] { irParaMenu(SubMenu::emissao); });
    auto* importar = AppButton::secondary(QStringLiteral("Importar XML"), [this] { irParaMenu(SubMenu::importacao); });
    bs->addWidget(emitir);
    bs->addWidget(importar);
    bs->addStretch();
    vv->addLayout(bs);
    v->addWidget(vazio);
  }
  for (const MdfeModel& m : lista) v->addWidget(cartao(m));
}

// One card for one manifest. The buttons and menu entries capture m by value: the reference points
// into a list local to the caller, long gone when the user clicks. What they hand on is therefore
// the manifest as it was when the card was drawn.
QWidget* MdfeScreen::cartao(const MdfeModel& m) {
  QFrame* c = caixa();
  c->setObjectName(QStringLiteral("cartao_") + m.chaveAcesso);
  auto* v = new QVBoxLayout(c);
  auto* l1 = new QHBoxLayout;
  l1->addWidget(rotulo(QStringLiteral("MDF-e nº %1   Série %2").arg(m.numero).arg(m.serie), "font-weight: 700;"));
  const bool verde = m.status == QLatin1String("AUTORIZADO");
  auto* badge = rotulo(rotuloStatus(m), verde ? "background:#dafbe1; color:#1a7f37; padding:2px 6px;"
                                              : "background:#eaeef2; color:#57606a; padding:2px 6px;");
  badge->setObjectName(QStringLiteral("status"));
  badge->setWordWrap(false);
  l1->addWidget(badge);
  l1->addStretch();
  l1->addWidget(rotulo(dataHora(m.dataEmissao)));
  v->addLayout(l1);
  auto* l2 = new QHBoxLayout;
  auto* esq = new QVBoxLayout;
  esq->addWidget(rotulo(
      QStringLiteral("Emitente: %1 • CNPJ: %2").arg(m.emitenteNome, DocumentFormatter::formatCpfCnpj(m.emitenteCnpj))));
  esq->addWidget(rotulo(QStringLiteral("Chave: ") + m.chaveAcesso, "font-family: monospace;"));
  l2->addLayout(esq, 1);
  auto* dir = new QVBoxLayout;
  dir->addWidget(rotulo(dinheiro(m.valorTotalCargaCentavos), "font-weight: 700;"));
  dir->addWidget(rotulo(QStringLiteral("Peso: %1 Kg").arg(peso(m.pesoBrutoKg))));
  l2->addLayout(dir);
  v->addLayout(l2);
  auto* info = new QHBoxLayout;
  QStringList badges = {
      QStringLiteral("Percurso: %1 → %2 (%3)").arg(m.ufCarregamento, m.ufDescarregamento, m.municipioDescarregamento()),
      QStringLiteral("Veículo: %1 (%2)").arg(m.veiculoTracao.placa, m.veiculoTracao.uf),
      QStringLiteral("Condutor: ") + m.condutor().nome, QStringLiteral("%1 NF-e vinculadas").arg(m.quantidadeNfe)};
  // Shown only when the closing date is known. The history on the closing page lists closed
  // manifests without a date too, with a word in its place.
  if (m.isEncerrado() && m.dataEncerramento)
    badges << QStringLiteral("Encerrado em %1 (%2)")
                  .arg(dataHora(m.dataEncerramento), m.municipioEncerramento().value_or(QString()));
  for (const QString& b : badges) info->addWidget(rotulo(b, "background:#f6f8fa; padding:2px 6px;"));
  info->addStretch();
  v->addLayout(info);
  auto* acoes = new QHBoxLayout;
  acoes->addStretch();
  auto* conferir =
      AppButton::secondary(QStringLiteral("Conferir NF-e"), [this, m] { irParaMenu(SubMenu::conferenciaNfe, m); });
  acoes->addWidget(conferir);
  // One test decides both the closing button here and the cancel entry in the menu below. A
  // manifest in another status keeps checking, details and deletion.
  const bool aberto = m.status == QLatin1String("AUTORIZADO");
  // only an authorised manifest has events to send
  if (aberto) {
    auto* encerrar =
        AppButton::secondary(QStringLiteral("Encerrar Viagem"), [this, m] { irParaMenu(SubMenu::encerramento, m); });
    acoes->addWidget(encerrar);
  }
  auto* mais = new QToolButton;
  mais->setText(QStringLiteral("⋮"));
  mais->setPopupMode(QToolButton::InstantPopup);
  auto* menu = new QMenu(mais);
  menu->addAction(QStringLiteral("Visualizar DAMDFE"), this, [this, m] { mostrarDetalhes(m); });
  if (aberto) menu->addAction(QStringLiteral("Cancelar MDF-e"), this, [this, m] { confirmarCancelamento(m); });
  // Offered whatever the status. Whether the manifest may go is settled by the service's
  // remover(), whose refusal comes back to removerConfirmado() as false or as an exception.
  menu->addAction(QStringLiteral("Excluir do Sistema"), this, [this, m] { remover(m); });
  mais->setMenu(menu);
  acoes->addWidget(mais);
  v->addLayout(acoes);
  return c;
}

// The lower half shows the last manifest read, kept in importado_. It is a copy that outlasts
// rebuilds and changes of menu until the next successful import replaces it; a failed import
// leaves it on view.
QWidget* MdfeScreen::construirImportacao() {
  auto* w = new QWidget;
  auto* v = new QVBoxLayout(w);
  v->addWidget(rotulo(QStringLiteral("Importação de XML de MDF-e"), "font-size: 17px; font-weight: 600;"));
  v->addWidget(rotulo(
      QStringLiteral("Receba arquivos XML de manifestos emitidos por transportadoras e vincule as cargas recebidas")));
  auto* voltar = AppButton::secondary(QStringLiteral("Voltar ao Monitor"), [this] { irParaMenu(SubMenu::monitor); });
  v->addWidget(voltar, 0, Qt::AlignLeft);
  QFrame* caixaArquivo = caixa();
  auto* cv = new QVBoxLayout(caixaArquivo);
  cv->addWidget(rotulo(QStringLiteral("Selecione o arquivo XML do Manifesto (MDF-e)"), "font-weight: 600;"));
  cv->addWidget(rotulo(QStringLiteral("Formatos aceitos: .xml (Schema padrão nacional do MDF-e 3.00)")));
  auto* selecionar = AppButton::secondary(QStringLiteral("Selecionar Arquivo XML"), [this] { selecionarXml(); });
  selecionar->setObjectName(QStringLiteral("selecionarXml"));
  cv->addWidget(selecionar, 0, Qt::AlignLeft);
  v->addWidget(caixaArquivo);
  if (importado_) {
    const MdfeModel& m = *importado_;
    QFrame* r = caixa();
    auto* rv = new QVBoxLayout(r);
    rv->addWidget(rotulo(QStringLiteral("Manifesto Decodificado com Sucesso"), "font-weight: 700; color: #1a7f37;"));
    rv->addWidget(rotulo(QStringLiteral("MDF-e nº %1 (Série %2)").arg(m.numero).arg(m.serie), "font-weight: 600;"));
    rv->addWidget(rotulo(QStringLiteral("Emitente: %1 (%2)").arg(m.emitenteNome, m.emitenteCnpj)));
    rv->addWidget(rotulo(QStringLiteral("Chave: ") + m.chaveAcesso, "font-family: monospace;"));
    rv->addWidget(rotulo(QStringLiteral("%1 • Peso Total: %2 Kg • Situação: %3")
                             .arg(dinheiro(m.valorTotalCargaCentavos), peso(m.pesoBrutoKg), rotuloStatus(m))));
    // The arg() that takes several strings fills %1 to %7 in one pass; the count then lands on the
    // lowest marker left, %8. Adding a text means moving the numbers of both calls.
    rv->addWidget(rotulo(
        QStringLiteral("Origem/Destino: %1 → %2 (%3) • Veículo: %4 (%5) • Motorista: %6 (%7) • %8 NF-e vinculadas")
            .arg(m.ufCarregamento, m.ufDescarregamento, m.municipioDescarregamento(), m.veiculoTracao.placa,
                 m.veiculoTracao.uf, m.condutor().nome, m.condutor().cpf)
            .arg(m.quantidadeNfe)));
    rv->addWidget(rotulo(QStringLiteral("Notas Fiscais Transportadas neste MDF-e:"), "font-weight: 600;"));
    // Raised before it is used, so the first key has position 1. The position is seen only for a
    // key too short to hold a note number.
    int i = 0;
    for (const QString& chave : m.todasChavesNfe())
      rv->addWidget(
          rotulo(QStringLiteral("NF-e nº %1   Chave: %2   Vinculada ao Frete").arg(numeroNfeDaChave(chave, ++i), chave),
                 "font-family: monospace;"));
    auto* conferir =
        AppButton::secondary(QStringLiteral("Conferir no Monitor"), [this] { irParaMenu(SubMenu::monitor); });
    rv->addWidget(conferir, 0, Qt::AlignLeft);
    v->addWidget(r);
  }
  v->addStretch();
  return w;
}

// Builds the form once. secao() makes one box per group of fields, adds the combos that belong to
// it and registers the fields in camposEmissao_, where campo() finds them later. Signals are
// connected after all sections exist, because the handlers write to fields of the form without
// testing for null. Row 0 of each combo means manual entry, so row n stands for entry n - 1 of its
// list.
QWidget* MdfeScreen::construirEmissao() {
  auto* w = new QWidget;
  auto* v = new QVBoxLayout(w);
  v->addWidget(rotulo(QStringLiteral("Novo MDF-e • Carga Própria"), "font-size: 17px; font-weight: 600;"));
  v->addWidget(rotulo(QStringLiteral("O manifesto é registrado somente neste sistema (situação \"Em digitação\"): a "
                                     "emissão e a autorização na SEFAZ são feitas no emissor de MDF-e da empresa."),
                      "color: #9a6700; background: #fff8c5; padding: 6px;"));
  auto* voltar = AppButton::secondary(QStringLiteral("Voltar ao Monitor"), [this] { irParaMenu(SubMenu::monitor); });
  v->addWidget(voltar, 0, Qt::AlignLeft);
  // Serves the connections made in this method; once the form stands, look-ups go through campo().
  QHash<QString, QLineEdit*> porNome;
  const auto secao = [&](const QString& titulo, const QStringList& nomes) {
    QFrame* c = caixa();
    auto* g = new QGridLayout(c);
    g->addWidget(rotulo(titulo, "font-weight: 700;"), 0, 0, 1, 2);
    int linha = 1;
    // The number that opens the title decides what the section gets: "1." the routes and the
    // banner with the states in between, "2." carriers, vehicles and drivers. Renumbering a title
    // therefore moves or drops these. An empty list adds no combo, and its connection further down
    // is skipped.
    if (titulo.startsWith(QLatin1String("1.")) && !rotas_.isEmpty()) {
      comboRotas_ = new QComboBox;
      comboRotas_->addItem(QStringLiteral("Preenchimento Manual / Sem rota fixa"));
      for (const RotaResumo& r : rotas_)
        comboRotas_->addItem(QStringLiteral("%1 (%2/%3 → %4/%5)")
                                 .arg(r.nome, r.municipioOrigem, r.ufOrigem, r.municipioDestino, r.ufDestino));
      g->addWidget(rotulo(QStringLiteral("Selecionar Rota Pré-cadastrada (Opcional)")), linha, 0);
      g->addWidget(comboRotas_, linha++, 1);
    }
    if (titulo.startsWith(QLatin1String("2.")) && !transportadoras_.isEmpty()) {
      comboTransportadoras_ = new QComboBox;
      comboTransportadoras_->addItem(QStringLiteral("Preenchimento Manual / Veículo Próprio"));
      for (const TransportadoraResumo& t : transportadoras_) {
        // For the label the vehicle's own state goes before the carrier's. Picking the entry fills
        // the plate's state from ufVeiculo alone, so a carrier with just its own state, say PR, is
        // listed as PR and leaves that field as it was.
        const QString uf = !t.ufVeiculo.isEmpty() ? t.ufVeiculo : t.uf;
        comboTransportadoras_->addItem(
            QStringLiteral("%1 • Placa: %2 (%3)")
                .arg(t.razaoSocial, t.placa.isEmpty() ? QStringLiteral("Sem placa") : t.placa, uf));
      }
      g->addWidget(rotulo(QStringLiteral("Selecionar Transportadora / Frota Cadastrada (Opcional)")), linha, 0);
      g->addWidget(comboTransportadoras_, linha++, 1);
    }
    if (titulo.startsWith(QLatin1String("2.")) && !veiculos_.isEmpty()) {
      comboVeiculos_ = new QComboBox;
      comboVeiculos_->setObjectName(QStringLiteral("comboVeiculos"));
      comboVeiculos_->addItem(QStringLiteral("Preenchimento Manual"));
      for (const VeiculoModel& vc : veiculos_)
        comboVeiculos_->addItem(
            QStringLiteral("%1 (%2)").arg(vc.placaExibicao(), vc.ufLicenciamento.trimmed().toUpper()));
      g->addWidget(rotulo(QStringLiteral("Selecionar Veículo Cadastrado (Opcional)")), linha, 0);
      g->addWidget(comboVeiculos_, linha++, 1);
    }
    if (titulo.startsWith(QLatin1String("2.")) && !motoristas_.isEmpty()) {
      comboMotoristas_ = new QComboBox;
      comboMotoristas_->setObjectName(QStringLiteral("comboMotoristas"));
      comboMotoristas_->addItem(QStringLiteral("Preenchimento Manual"));
      for (const MotoristaModel& mo : motoristas_)
        comboMotoristas_->addItem(QStringLiteral("%1 • CPF %2").arg(mo.nome, mo.cpfFormatado()));
      g->addWidget(rotulo(QStringLiteral("Selecionar Motorista Cadastrado (Opcional)")), linha, 0);
      g->addWidget(comboMotoristas_, linha++, 1);
    }
    // Fields appear in the order of the section's list, not of the table; the table supplies
    // label, starting text and hint. A name that isn't in the table adds no field and gives no
    // message, so the two spellings must match.
    for (const QString& nome : nomes) {
      for (const auto& c3 : kCamposEmissao) {
        if (nome != QLatin1String(c3[0])) continue;
        auto* e = new QLineEdit(QString::fromUtf8(c3[2]));
        e->setPlaceholderText(QString::fromUtf8(c3[3]));
        // The object name is the key campo() searches by, so it must be the name from the table.
        e->setObjectName(nome);
        // shown from the vehicle register, not stored on the manifest: not typed here
        if (nome == QLatin1String("tara") || nome == QLatin1String("capacidadeKg")) e->setReadOnly(true);
        camposEmissao_ << e;
        porNome.insert(nome, e);
        g->addWidget(rotulo(QString::fromUtf8(c3[1])), linha, 0);
        g->addWidget(e, linha++, 1);
      }
    }
    if (titulo.startsWith(QLatin1String("1."))) {
      faixaPercurso_ = rotulo(QString(), "background: #ddf4ff; color: #0550ae; padding: 6px; border-radius: 6px;");
      faixaPercurso_->setObjectName(QStringLiteral("percursoIntermediario"));
      g->addWidget(faixaPercurso_, linha++, 0, 1, 2);
    }
    v->addWidget(c);
  };
  secao(QStringLiteral("1. Percurso & Localidades"),
        {QStringLiteral("ufOrigem"), QStringLiteral("ufDestino"), QStringLiteral("municipioDescarregamento")});
  secao(QStringLiteral("2. Veículo & Condutor"),
        {QStringLiteral("placa"), QStringLiteral("ufPlaca"), QStringLiteral("rntrc"), QStringLiteral("renavam"),
         QStringLiteral("tara"), QStringLiteral("capacidadeKg"), QStringLiteral("motoristaNome"),
         QStringLiteral("motoristaCpf")});
  secao(QStringLiteral("3. Carga & Dados do Seguro"),
        {QStringLiteral("peso"), QStringLiteral("valor"), QStringLiteral("seguradora"), QStringLiteral("apolice")});
  secao(QStringLiteral("4. Notas Fiscais da Carga (NF-e Vinculadas)"), {QStringLiteral("chaveNfe")});
  listaChaves_ = new QWidget;
  listaChaves_->setObjectName(QStringLiteral("listaChaves"));
  auto* lc = new QVBoxLayout(listaChaves_);
  lc->setContentsMargins(0, 0, 0, 0);
  v->addWidget(listaChaves_);
  auto* adicionar = AppButton::secondary(QStringLiteral("Adicionar Nota"), [this] { adicionarChaveNfe(); });
  // Enter in the key field works as a click on the button, so a barcode reader that ends its scan
  // with Enter can feed one note after another.
  connect(porNome.value(QStringLiteral("chaveNfe")), &QLineEdit::returnPressed, adicionar, &QPushButton::click);
  auto* botoes = new QHBoxLayout;
  botoes->addWidget(adicionar);
  botoes->addStretch();
  auto* limpar = AppButton::secondary(QStringLiteral("Limpar Formulário"), [this] { limparFormulario(); });
  auto* gravar = AppButton::primary(QStringLiteral("Registrar MDF-e (sem transmissão)"), [this] { gravarNovoMdfe(); });
  gravar->setObjectName(QStringLiteral("gravar"));
  botoes->addWidget(limpar);
  botoes->addWidget(gravar);
  v->addLayout(botoes);
  if (comboRotas_) {
    // Going back to manual entry forgets the route but leaves the typed places; the test also
    // covers -1, a combo with no row chosen. Picking a route overwrites both states and the
    // unloading municipality, even where the user had typed something.
    connect(comboRotas_, &QComboBox::currentIndexChanged, this, [this](int i) {
      if (i <= 0) {
        rotaSelecionada_.reset();
        atualizarPercurso();
        return;
      }
      // Set before the fields, because each change of a state field fires textChanged and redraws
      // the banner from rotaSelecionada_. The call at the end covers a route whose states are
      // already in the fields, where no signal comes. Combo row 3 takes entry 2 of rotas_.
      rotaSelecionada_ = rotas_.value(i - 1);
      campo(QStringLiteral("ufOrigem"))->setText(rotaSelecionada_->ufOrigem);
      campo(QStringLiteral("ufDestino"))->setText(rotaSelecionada_->ufDestino);
      campo(QStringLiteral("municipioDescarregamento"))->setText(rotaSelecionada_->municipioDestino);
      atualizarPercurso();
    });
  }
  if (comboTransportadoras_) {
    connect(comboTransportadoras_, &QComboBox::currentIndexChanged, this, [this](int i) {
      // the manual entry keeps what was typed
      if (i <= 0) {
        transportadoraSelecionada_.reset();
        return;
      }
      transportadoraSelecionada_ = transportadoras_.value(i - 1);
      // A blank in the carrier's record leaves what is in the field, so picking a carrier without
      // a plate doesn't wipe a typed one.
      const auto copiar = [this](const char* nome, const QString& valor) {
        if (!valor.trimmed().isEmpty()) campo(QString::fromLatin1(nome))->setText(valor.trimmed());
      };
      // a registered vehicle chosen keeps its own plate and the plate's state
      if (!veiculoSelecionado_) {
        copiar("placa", transportadoraSelecionada_->placa);
        copiar("ufPlaca", transportadoraSelecionada_->ufVeiculo);
      }
      // Copied even when a registered vehicle is chosen. The vehicle's handler fills the same
      // field, so the last of the two picked that has an RNTRC decides it.
      copiar("rntrc", transportadoraSelecionada_->rntrc);
    });
  }
  if (comboVeiculos_) {
    connect(comboVeiculos_, &QComboBox::currentIndexChanged, this, [this](int i) {
      if (i <= 0) {
        // the typed fields stay; what only the register gives goes
        veiculoSelecionado_.reset();
        campo(QStringLiteral("tara"))->clear();
        campo(QStringLiteral("capacidadeKg"))->clear();
        return;
      }
      // The vehicle is the stronger source: plate, plate's state, RENAVAM, tare and capacity are
      // replaced even by a blank, so no value of an earlier vehicle is left beside the new plate.
      // RNTRC is replaced only when the vehicle has one, which keeps the carrier's. A missing tare
      // or capacity shows as an empty field, not as 0.
      veiculoSelecionado_ = veiculos_.value(i - 1);
      const VeiculoModel& vc = *veiculoSelecionado_;
      const auto kg = [](const std::optional<qint64>& n) { return n ? QString::number(*n) : QString(); };
      campo(QStringLiteral("placa"))->setText(vc.placaNormalizada());
      campo(QStringLiteral("ufPlaca"))->setText(vc.ufLicenciamento.trimmed().toUpper());
      campo(QStringLiteral("renavam"))->setText(vc.renavam.value_or(QString()).trimmed());
      campo(QStringLiteral("tara"))->setText(kg(vc.tara));
      campo(QStringLiteral("capacidadeKg"))->setText(kg(vc.capacidadeKg));
      if (vc.rntrc && !vc.rntrc->trimmed().isEmpty()) campo(QStringLiteral("rntrc"))->setText(vc.rntrc->trimmed());
    });
  }
  if (comboMotoristas_) {
    // Manual entry drops the link to the register and leaves name and CPF in their fields. A
    // picked driver fills both; his id goes into the manifest only if the CPF is still his when
    // gravarNovoMdfe() runs.
    connect(comboMotoristas_, &QComboBox::currentIndexChanged, this, [this](int i) {
      if (i <= 0) {
        motoristaSelecionado_.reset();
        return;
      }
      motoristaSelecionado_ = motoristas_.value(i - 1);
      campo(QStringLiteral("motoristaNome"))->setText(motoristaSelecionado_->nome);
      campo(QStringLiteral("motoristaCpf"))->setText(motoristaSelecionado_->cpfFormatado());
    });
  }
  // The banner repeats both states, so it has to follow the typing. porNome already holds these
  // fields, as section 1 was built above.
  for (const char* nome : {"ufOrigem", "ufDestino"})
    connect(porNome.value(QString::fromLatin1(nome)), &QLineEdit::textChanged, this, [this] { atualizarPercurso(); });
  v->addStretch();
  // First drawing of the two changing parts: the hint that no key was added yet, and the banner,
  // hidden while no route is chosen.
  mostrarChaves();
  atualizarPercurso();
  return w;
}

// Empty when no route is picked or the route crosses no state in between; atualizarPercurso() then
// hides the banner. From SP to DF through MG and GO it reads "SP → MG → GO → DF". The ends come
// from the fields, so a state typed over the route's shows at once, and a blank one is replaced by
// the word Origem or Destino.
QString MdfeScreen::textoPercurso() const {
  if (!rotaSelecionada_ || rotaSelecionada_->ufsPercurso.isEmpty()) return {};
  const auto uf = [this](const char* nome, const char* vazio) {
    const QLineEdit* e = campo(QString::fromLatin1(nome));
    const QString t = e ? e->text().trimmed() : QString();
    return t.isEmpty() ? QString::fromLatin1(vazio) : t;
  };
  return QStringLiteral("Percurso Intermediário MDF-e: %1 → %2 → %3")
      .arg(uf("ufOrigem", "Origem"), rotaSelecionada_->ufsPercurso.join(QStringLiteral(" → ")),
           uf("ufDestino", "Destino"));
}

// The label is hidden when there is no text, or its coloured background would stay as an empty
// strip.
void MdfeScreen::atualizarPercurso() {
  if (!faixaPercurso_) return;
  const QString t = textoPercurso();
  faixaPercurso_->setText(t);
  faixaPercurso_->setVisible(!t.isEmpty());
}

// Draws the whole list again from chavesNfe_, so the positions run from 1 without gaps after a key
// is removed. With no keys it shows a hint. The object names of the rows count from 0 while the
// number shown counts from 1.
void MdfeScreen::mostrarChaves() {
  if (!listaChaves_) return;
  auto* v = static_cast<QVBoxLayout*>(listaChaves_->layout());
  esvaziar(v);
  if (chavesNfe_.isEmpty()) {
    v->addWidget(
        rotulo(QStringLiteral("Nenhuma NF-e adicionada ainda. Adicione as chaves de acesso das notas que serão "
                              "transportadas no veículo."),
               "color: #57606a;"));
    return;
  }
  for (int i = 0; i < chavesNfe_.size(); ++i) {
    const QString chave = chavesNfe_.at(i);
    auto* linha = new QFrame;
    linha->setObjectName(QStringLiteral("chaveNfe_%1").arg(i));
    auto* h = new QHBoxLayout(linha);
    h->setContentsMargins(4, 2, 4, 2);
    auto* posicao = new QLabel(QString::number(i + 1));
    posicao->setAlignment(Qt::AlignCenter);
    posicao->setFixedSize(24, 24);
    posicao->setStyleSheet(QStringLiteral("background: #0969da; color: white; border-radius: 12px; font-weight: 700;"));
    h->addWidget(posicao);
    auto* numero = rotulo(QStringLiteral("NF-e nº ") + numeroNfeDaChave(chave, i + 1), "font-weight: 600;");
    numero->setWordWrap(false);
    h->addWidget(numero);
    auto* texto = rotulo(chave, "font-family: monospace;");
    texto->setWordWrap(false);
    h->addWidget(texto, 1);
    // The button remembers the key, not the row, since rows are renumbered with each change. It
    // holds its own copy because the click removes that key from chavesNfe_ and empties the row
    // the button sits in.
    QPointer<MdfeScreen> self(this);
    auto* remover =
        new AppIconButton(QStringLiteral("delete_outline"), QStringLiteral("Remover NF-e do MDF-e"), [self, chave] {
          if (self) self->removerChaveNfe(chave);
        });
    remover->setObjectName(QStringLiteral("removerChaveNfe"));
    h->addWidget(remover);
    v->addWidget(linha);
  }
}

// Finds a field of the emission form by object name; the fields of the search and closing pages
// aren't in this list. Returns null before the form exists or for a name it doesn't have. Callers
// that skip the null test rely on the name being in kCamposEmissao and in one of the sections.
QLineEdit* MdfeScreen::campo(const QString& nome) const {
  for (const QPointer<QLineEdit>& e : camposEmissao_)
    if (e && e->objectName() == nome) return e;
  return nullptr;
}

// The text is cleaned before the comparison, so the list holds keys in one form and a repeat is
// recognised in that form. A repeated key gives a warning and stays in the field; an accepted one
// clears the field for the next note. Empty input does nothing, so a stray Enter is harmless.
void MdfeScreen::adicionarChaveNfe() {
  QLineEdit* entrada = campo(QStringLiteral("chaveNfe"));
  // letters are kept: keys of a lettered CNPJ
  const QString chave = mdfeCaracteres(entrada->text());
  if (chave.isEmpty()) return;
  if (chavesNfe_.contains(chave)) {
    avisar(QStringLiteral("Esta chave de NF-e já foi adicionada na lista."), QStringLiteral("Chave Repetida"),
           static_cast<int>(PopupType::warning));
    return;
  }
  chavesNfe_ << chave;
  entrada->clear();
  mostrarChaves();
}

// adicionarChaveNfe() refuses repeats, so this takes out a single entry. A key that is no longer
// in the list changes nothing.
void MdfeScreen::removerChaveNfe(const QString& chave) {
  chavesNfe_.removeAll(chave);
  mostrarChaves();
}

// Empties the fields named in kLimpos and the list of keys. The rest stays for the next manifest:
// route and carrier, the states, the unloading municipality and the insurance data.
void MdfeScreen::limparFormulario() {
  for (const QString& nome : kLimpos)
    if (QLineEdit* e = campo(nome)) e->clear();
  // the picked vehicle and driver went with their fields
  for (QComboBox* c : {comboVeiculos_, comboMotoristas_})
    if (c) c->setCurrentIndex(0);
  // Moving a combo to row 0 resets its selection through the handler, but the signal comes only
  // when the row changes. These lines make the result the same either way, so no id of an earlier
  // pick can reach the next manifest.
  veiculoSelecionado_.reset();
  motoristaSelecionado_.reset();
  chavesNfe_.clear();
  mostrarChaves();
}

// Checks, gathers and records. The checks run in order (required fields, CPF, the company's CNPJ,
// at least one key); the first that fails shows its popup and returns with no signal, so gravado()
// is emitted only once the service was asked. The input is then copied into d, because the worker
// must not read widgets. The form keeps its contents after a success.
void MdfeScreen::gravarNovoMdfe() {
  const auto texto = [this](const char* nome) { return campo(QString::fromLatin1(nome))->text().trimmed(); };
  // The plate is stored in capitals and without its hyphen: "bra-2e19" becomes "BRA2E19".
  const QString placa = texto("placa").toUpper().remove(QLatin1Char('-'));
  const QString nome = texto("motoristaNome");
  const QString cpf = texto("motoristaCpf");
  const QString municipio = texto("municipioDescarregamento");
  const int erro = static_cast<int>(PopupType::error);
  // every required field left empty, named by its label
  QStringList faltando;
  // The label itself says what is required: a field counts as such when its label ends in " *".
  // Taking the asterisk out of kCamposEmissao thus makes the field optional here too. chopped(2)
  // removes the mark for the message, so "Placa do Veículo *" is reported as "Placa do Veículo",
  // and all the gaps are named in one popup.
  for (const auto& c : kCamposEmissao) {
    const QString rotuloCampo = QString::fromUtf8(c[1]);
    const QString nomeCampo = QString::fromLatin1(c[0]);
    if (rotuloCampo.endsWith(QLatin1String(" *")) && campo(nomeCampo) && campo(nomeCampo)->text().trimmed().isEmpty())
      faltando << rotuloCampo.chopped(2);
  }
  if (!faltando.isEmpty()) {
    avisar(QStringLiteral("Por favor, preencha: ") + faltando.join(QStringLiteral(", ")) + QLatin1Char('.'),
           QStringLiteral("Campos Obrigatórios"), erro);
    return;
  }
  if (!MaskUtils::validarCPF(cpf)) {
    avisar(QStringLiteral("O CPF do motorista informado é inválido: ") + cpf + QLatin1Char('.'),
           QStringLiteral("CPF do Motorista Inválido"), erro);
    return;
  }
  // the issuer is the company as registered, not the settings' copy of its name
  QString cnpj, razao;
  // A failed read is logged and leaves cnpj empty, so it ends in the same message as a company
  // without a CNPJ. The test that follows wants a digit from 1 to 9 or a capital letter, which
  // lets a lettered CNPJ through.
  try {
    if (const auto empresa = EmpresaRepository(db()).getEmpresaPrincipal()) {
      cnpj = DocumentNormalizer::normalizeCpfCnpj(empresa->cnpj);
      razao = empresa->razaoSocial.trimmed();
    }
  } catch (const std::exception& e) {
    Log::warn(QStringLiteral("[MDF-e] Empresa não lida: ") + QString::fromUtf8(e.what()));
  }
  if (!cnpj.contains(QRegularExpression(QStringLiteral("[1-9A-Z]")))) cnpj.clear();  // zeros are no CNPJ
  if (cnpj.isEmpty()) {
    avisar(QStringLiteral("O CNPJ da empresa emitente deve estar cadastrado para emissão do MDF-e."),
           QStringLiteral("Emitente não configurado"), erro);
    return;
  }
  if (chavesNfe_.isEmpty()) {
    avisar(QStringLiteral("Adicione ao menos uma chave de acesso de NF-e real para vincular ao manifesto."),
           QStringLiteral("NF-e Obrigatória"), erro);
    return;
  }
  MdfeProprioDados d;
  d.chavesNfe = chavesNfe_;
  d.condutorCpf = cpf;
  d.condutorNome = nome;
  d.emitenteCnpj = cnpj;
  d.emitenteNome = razao.isEmpty() ? QStringLiteral("Empresa Emitente") : razao;
  d.pesoBrutoKg = lerDecimal(texto("peso"));
  // Rounded, not cut: 0.29 * 100 comes out as 28.999999999999996 in a double, and a plain cast
  // would store 28 centavos. "18.500,00" is read as 18500 and stored as 1850000.
  d.valorTotalCargaCentavos = static_cast<qint64>(std::llround(lerDecimal(texto("valor")) * 100.0));
  d.municipioDescarregamentoNome = municipio;
  d.placa = placa;
  // The optional values are set only when something was typed, so a blank field stays "not given"
  // instead of becoming an empty string.
  if (!texto("rntrc").isEmpty()) d.rntrc = texto("rntrc");
  if (!texto("renavam").isEmpty()) d.renavam = texto("renavam");
  // the register's ids only while the fields still hold what was picked
  if (veiculoSelecionado_ && mdfeCaracteres(placa) == mdfeCaracteres(veiculoSelecionado_->placa))
    d.veiculoId = veiculoSelecionado_->id;
  // Both sides are cleaned first: the combo writes the CPF with points and hyphen, and the
  // register may keep it without them. If the user typed another CPF after picking, the manifest
  // goes without the driver's id.
  if (motoristaSelecionado_ && mdfeCaracteres(cpf) == mdfeCaracteres(motoristaSelecionado_->cpf))
    d.motoristaId = motoristaSelecionado_->id;
  // States may be typed in small letters; they are put in capitals here, so "sp" goes into the
  // manifest as "SP".
  const auto uf = [&](const char* n) { return texto(n).toUpper(); };
  d.ufCarregamento = uf("ufOrigem");
  d.ufDescarregamento = uf("ufDestino");
  d.ufVeiculo = uf("ufPlaca");
  // The states in between, the loading municipality and both IBGE codes have no field in the form.
  // A picked route is their only source; without one they keep the defaults of MdfeProprioDados.
  if (rotaSelecionada_) {
    d.ufsPercurso = rotaSelecionada_->ufsPercurso;
    d.municipioCarregamentoNome = rotaSelecionada_->municipioOrigem;
    d.municipioCarregamentoIbge = rotaSelecionada_->codigoMunicipioOrigem;
    d.municipioDescarregamentoIbge = rotaSelecionada_->codigoMunicipioDestino;
  }
  QPointer<MdfeScreen> self(this);
  // Fetched here because servico() reads the screen's members, which the worker must not do. d is
  // captured by value for the same reason.
  MdfeService* s = &servico();
  runInBackground<std::optional<MdfeModel>>(
      this, [s, d]() -> std::optional<MdfeModel> { return s->criarMdfeProprio(d); },
      [self](std::optional<MdfeModel> m, std::exception_ptr falha) {
        if (!self) return;
        if (falha || !m) {
          self->avisar(QStringLiteral("O MDF-e não foi registrado: ") + describeException(falha),
                       QStringLiteral("Erro ao Registrar MDF-e"), static_cast<int>(PopupType::error));
          emit self->gravado(false);
          return;
        }
        // The menu changes first, so the popup opens over the monitor, already redrawn from the
        // service's list. The signal comes last, when page and message are both in place.
        self->irParaMenu(SubMenu::monitor);
        self->avisar(QStringLiteral("Manifesto Eletrônico nº %1 registrado neste sistema (não transmitido à SEFAZ).")
                         .arg(m->numero),
                     QStringLiteral("MDF-e Registrado"), static_cast<int>(PopupType::success));
        emit self->gravado(true);
      });
}

// Gets the bytes and leaves their meaning to importarBytes(). Closing the file dialog returns an
// empty optional and ends quietly. A file that can't be opened is turned into an exception, so it
// reaches the same popup as a failure of the dialog. Neither case emits importado().
void MdfeScreen::selecionarXml() {
  std::optional<QString> caminho;
  QByteArray bytes;
  try {
    caminho = SeletorArquivos::escolherArquivo(QStringLiteral("Selecionar MDF-e"), QStringLiteral("MDF-e XML (*.xml)"));
    if (!caminho) return;
    QFile f(*caminho);
    if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error(f.errorString().toStdString());
    bytes = f.readAll();
  } catch (const std::exception& e) {
    avisar(QString::fromUtf8(e.what()), QStringLiteral("Erro ao Abrir Arquivo"), static_cast<int>(PopupType::error));
    return;
  }
  importarBytes(bytes);
}

// Text that isn't valid UTF-8 is refused before the service sees it, because decoding it anyway
// would put replacement characters into names. "São" saved as Latin-1 is such a case: its accented
// byte opens a UTF-8 sequence that the "o" can't continue.
void MdfeScreen::importarBytes(const QByteArray& bytes) {
  auto decodificador = QStringDecoder(QStringDecoder::Utf8);
  // Keep the type spelled out: the decoder returns a lazy object, and the decoding happens on
  // conversion to QString. With auto, hasError() below would be asked before a byte was read.
  const QString texto = decodificador(bytes);
  if (decodificador.hasError()) {
    avisar(QStringLiteral("Não foi possível ler o arquivo de MDF-e: o arquivo não está codificado em UTF-8."),
           QStringLiteral("Erro na Importação do XML"), static_cast<int>(PopupType::error));
    emit importado(false);
    return;
  }
  QPointer<MdfeScreen> self(this);
  MdfeService* s = &servico();
  runInBackground<std::optional<MdfeModel>>(
      this, [s, texto]() -> std::optional<MdfeModel> { return s->importarXml(texto); },
      [self](std::optional<MdfeModel> m, std::exception_ptr falha) {
        if (!self) return;
        if (falha || !m) {
          self->avisar(QStringLiteral("Não foi possível ler o arquivo de MDF-e: ") + describeException(falha),
                       QStringLiteral("Erro na Importação do XML"), static_cast<int>(PopupType::error));
          emit self->importado(false);
          return;
        }
        // Stored before the rebuild, which draws the result from it on the import page. Both
        // failure paths of this method leave it untouched and emit importado(false).
        self->importado_ = m;
        self->reconstruir();
        self->avisar(QStringLiteral("Manifesto nº %1 do emitente %2 foi lido com %3 NF-e(s).")
                         .arg(m->numero)
                         .arg(m->emitenteNome)
                         .arg(m->quantidadeNfe),
                     QStringLiteral("MDF-e Importado com Sucesso!"), static_cast<int>(PopupType::success));
        emit self->importado(true);
      });
}

// Left, the AUTORIZADO manifests to choose from; right, the form for the chosen one; below, the
// closed trips. Drawing the page can also change state: with nothing chosen, it takes the first
// pending manifest.
QWidget* MdfeScreen::construirEncerramento() {
  auto* w = new QWidget;
  auto* v = new QVBoxLayout(w);
  v->addWidget(rotulo(QStringLiteral("Encerramento de MDF-e na SEFAZ"), "font-size: 17px; font-weight: 600;"));
  v->addWidget(rotulo(QStringLiteral(
      "O encerramento é obrigatório após a descarga para liberar o veículo e condutor para novas viagens")));
  auto* voltar = AppButton::secondary(QStringLiteral("Voltar ao Monitor"), [this] { irParaMenu(SubMenu::monitor); });
  v->addWidget(voltar, 0, Qt::AlignLeft);
  const QList<MdfeModel> todos = servico().manifestos();
  QList<MdfeModel> pendentes, encerrados;
  for (const MdfeModel& m : todos) {
    if (m.status == QLatin1String("AUTORIZADO")) pendentes << m;
    if (m.isEncerrado()) encerrados << m;
  }
  // After a successful closing encerrar() empties encerramento_, so the next rebuild moves on to
  // the first manifest still pending. Its unloading place replaces what was typed for the one
  // before.
  if (!encerramento_ && !pendentes.isEmpty()) {
    encerramento_ = pendentes.first();
    municipioEncerramento_ = encerramento_->municipioDescarregamento();
    ufEncerramento_ = encerramento_->ufDescarregamento;
  }
  auto* colunas = new QHBoxLayout;
  QFrame* esq = caixa();
  auto* ev = new QVBoxLayout(esq);
  ev->addWidget(rotulo(QStringLiteral("Manifestos Pendentes de Encerramento (%1)").arg(pendentes.size()),
                       "font-weight: 700; color: #cf222e;"));
  if (pendentes.isEmpty())
    ev->addWidget(rotulo(
        QStringLiteral("Nenhum manifesto pendente de encerramento no momento. Todos os veículos estão liberados.")));
  for (const MdfeModel& m : pendentes) {
    // encerramento_ is a copy, so the chosen entry is recognised by its access key.
    const bool escolhido = encerramento_ && encerramento_->chaveAcesso == m.chaveAcesso;
    auto* b = new QPushButton(
        QStringLiteral("%1MDF-e nº %2 • Placa: %3\nMotorista: %4\nDestino: %5 (%6)")
            .arg(escolhido ? QStringLiteral("✔ ") : QString())
            .arg(m.numero)
            .arg(m.veiculoTracao.placa, m.condutor().nome, m.ufDescarregamento, m.municipioDescarregamento()));
    b->setStyleSheet(escolhido ? QStringLiteral("text-align: left; padding: 6px; background: #ddf4ff;")
                               : QStringLiteral("text-align: left; padding: 6px;"));
    connect(b, &QPushButton::clicked, this, [this, m] { escolherParaEncerrar(m); });
    ev->addWidget(b);
  }
  ev->addStretch();
  colunas->addWidget(esq, 1);
  QFrame* dir = caixa();
  auto* dv = new QVBoxLayout(dir);
  dv->addWidget(rotulo(QStringLiteral("Transmitir Evento de Encerramento SEFAZ"), "font-weight: 700;"));
  if (!encerramento_) {
    dv->addWidget(rotulo(QStringLiteral("Selecione um manifesto ao lado para realizar o encerramento.")));
  } else {
    const MdfeModel& m = *encerramento_;
    dv->addWidget(
        rotulo(QStringLiteral("MDF-e Selecionado: nº %1 (Série %2)").arg(m.numero).arg(m.serie), "font-weight: 600;"));
    dv->addWidget(rotulo(QStringLiteral("Veículo: %1 (%2) • Motorista: %3")
                             .arg(m.veiculoTracao.placa, m.veiculoTracao.uf, m.condutor().nome)));
    dv->addWidget(rotulo(QStringLiteral("Chave: ") + m.chaveAcesso, "font-family: monospace;"));
    dv->addWidget(rotulo(QStringLiteral("Informe o local onde ocorreu o descarregamento total:")));
    // Starts from the member and writes each keystroke back to it. encerrar() reads the members,
    // not the fields, and a rebuild in between, such as the one it makes before sending, brings
    // the typed place back.
    auto* municipio = new QLineEdit(municipioEncerramento_);
    municipio->setObjectName(QStringLiteral("municipioEncerramento"));
    municipio->setPlaceholderText(QStringLiteral("São Paulo"));
    connect(municipio, &QLineEdit::textChanged, this, [this](const QString& t) { municipioEncerramento_ = t; });
    auto* uf = new QLineEdit(ufEncerramento_);
    uf->setObjectName(QStringLiteral("ufEncerramento"));
    uf->setPlaceholderText(QStringLiteral("SP"));
    connect(uf, &QLineEdit::textChanged, this, [this](const QString& t) { ufEncerramento_ = t; });
    auto* g = new QGridLayout;
    g->addWidget(rotulo(QStringLiteral("Município de Descarga *")), 0, 0);
    g->addWidget(municipio, 0, 1);
    g->addWidget(rotulo(QStringLiteral("UF *")), 1, 0);
    g->addWidget(uf, 1, 1);
    dv->addLayout(g);
    // Caption and enabled state come from transmitindo_ at each drawing, so a rebuild during the
    // transmission can't bring back a live button.
    auto* confirmar = AppButton::primary(
        transmitindo_ ? QStringLiteral("Transmitindo...") : QStringLiteral("Confirmar Encerramento na SEFAZ"),
        [this] { encerrar(); });
    confirmar->setObjectName(QStringLiteral("confirmarEncerramento"));
    confirmar->setEnabled(!transmitindo_);
    dv->addWidget(confirmar, 0, Qt::AlignRight);
  }
  dv->addStretch();
  colunas->addWidget(dir, 1);
  v->addLayout(colunas);
  QFrame* hist = caixa();
  auto* hv = new QVBoxLayout(hist);
  hv->addWidget(
      rotulo(QStringLiteral("Histórico de Viagens Encerradas (%1)").arg(encerrados.size()), "font-weight: 700;"));
  if (encerrados.isEmpty()) hv->addWidget(rotulo(QStringLiteral("Nenhuma viagem encerrada no histórico recente.")));
  for (const MdfeModel& m : encerrados) {
    auto* linha = new QHBoxLayout;
    linha->addWidget(
        rotulo(QStringLiteral("MDF-e nº %1 • Veículo %2 • %3\nProtocolo SEFAZ: %4 • Encerrado em: %5")
                   .arg(m.numero)
                   .arg(m.veiculoTracao.placa, m.municipioEncerramento().value_or(QString()),
                        m.protocoloEncerramento.value_or(QStringLiteral("Não informado")),
                        m.dataEncerramento ? dataHora(m.dataEncerramento) : QStringLiteral("Recentemente"))),
        1);
    auto* conferir =
        AppButton::secondary(QStringLiteral("Conferir NF-e"), [this, m] { irParaMenu(SubMenu::conferenciaNfe, m); });
    linha->addWidget(conferir);
    hv->addLayout(linha);
  }
  v->addWidget(hist);
  v->addStretch();
  return w;
}

// Replaces the place along with the manifest, so a city typed for one trip isn't sent for another.
// The rebuild moves the tick and refills the form.
void MdfeScreen::escolherParaEncerrar(const MdfeModel& m) {
  encerramento_ = m;
  municipioEncerramento_ = m.municipioDescarregamento();
  ufEncerramento_ = m.ufDescarregamento;
  reconstruir();
}

// Sends the closing event for the chosen manifest. transmitindo_ bars a second event while the
// first is under way; it is set before the rebuild, so the button is drawn disabled, and the
// callback clears it whatever the outcome. A blank city or state gives a popup and returns with
// the flag untouched.
void MdfeScreen::encerrar() {
  if (!encerramento_ || transmitindo_) return;
  const QString municipio = municipioEncerramento_.trimmed();
  const QString uf = ufEncerramento_.trimmed().toUpper();
  if (municipio.isEmpty() || uf.isEmpty()) {
    avisar(QStringLiteral("Por favor, informe a cidade e UF onde a carga foi descarregada."),
           QStringLiteral("Município e UF Obrigatórios"), static_cast<int>(PopupType::error));
    return;
  }
  transmitindo_ = true;
  reconstruir();
  QPointer<MdfeScreen> self(this);
  MdfeService* s = &servico();
  // Copied now, since the user can pick another manifest while the event is being sent; the
  // callback needs the key of the one it was sent for.
  const QString chave = encerramento_->chaveAcesso;
  runInBackground<MdfeService::Resultado>(
      this, [s, chave, municipio, uf] { return s->encerrarMdfe(chave, municipio, uf); },
      [self, chave](MdfeService::Resultado r, std::exception_ptr falha) {
        if (!self) return;
        self->transmitindo_ = false;
        // Success is announced only when three things agree: no exception, a positive result from
        // the service, and the manifest, read again from its list, marked as closed. The copy made
        // before the call would still show the old status. It is read before the popup, which
        // takes the plate from it.
        std::optional<MdfeModel> guardado;
        for (const MdfeModel& m : self->servico().manifestos())
          if (m.chaveAcesso == chave) guardado = m;
        const bool ok = !falha && r.sucesso && guardado && guardado->isEncerrado();
        if (ok) self->encerramento_.reset();
        self->reconstruir();
        if (ok) {
          self->avisar(QStringLiteral("O encerramento foi homologado pela SEFAZ. O veículo %1 está liberado.")
                           .arg(guardado->veiculoTracao.placa),
                       QStringLiteral("MDF-e Encerrado com Sucesso!"), static_cast<int>(PopupType::success));
        } else {
          self->avisar(falha ? describeException(falha) : r.mensagem, QStringLiteral("Encerramento não concluído"),
                       static_cast<int>(PopupType::error));
        }
        emit self->encerramentoConcluido(ok);
      });
}

// Lists the notes of one manifest, each with a button that takes it to goods entry. With nothing
// chosen, the first manifest is taken and stays in conferencia_ for later rebuilds.
QWidget* MdfeScreen::construirConferencia() {
  auto* w = new QWidget;
  auto* v = new QVBoxLayout(w);
  v->addWidget(rotulo(QStringLiteral("Conferência de Notas Fiscais (NF-e) por Manifesto"),
                      "font-size: 17px; font-weight: 600;"));
  v->addWidget(
      rotulo(QStringLiteral("Visualize e confira individualmente todas as notas fiscais transportadas no MDF-e")));
  auto* voltar = AppButton::secondary(QStringLiteral("Voltar ao Monitor"), [this] { irParaMenu(SubMenu::monitor); });
  v->addWidget(voltar, 0, Qt::AlignLeft);
  const QList<MdfeModel> todos = servico().manifestos();
  if (!conferencia_ && !todos.isEmpty()) conferencia_ = todos.first();
  auto* linha = new QHBoxLayout;
  linha->addWidget(rotulo(QStringLiteral("Selecione o Manifesto:")));
  auto* combo = new QComboBox;
  combo->setObjectName(QStringLiteral("manifestoConferencia"));
  for (const MdfeModel& m : todos)
    combo->addItem(QStringLiteral("MDF-e nº %1 • Placa: %2 • %3 NF-e (%4)")
                       .arg(m.numero)
                       .arg(m.veiculoTracao.placa)
                       .arg(m.quantidadeNfe)
                       .arg(m.emitenteNome),
                   m.chaveAcesso);
  // findData() looks for the key stored with each row. It gives -1 for a manifest that isn't
  // listed, which leaves the combo with no row chosen.
  if (conferencia_) combo->setCurrentIndex(combo->findData(conferencia_->chaveAcesso));
  // activated comes only from the user's choice, not from setCurrentIndex(). With
  // currentIndexChanged, code that sets the row could start a rebuild, which makes a new combo and
  // sets its row again. The combo may be replaced from within its own handler because the old page
  // is deleted later.
  connect(combo, &QComboBox::activated, this, [this, combo](int) {
    const QString chave = combo->currentData().toString();
    for (const MdfeModel& m : servico().manifestos())
      if (m.chaveAcesso == chave) {
        conferencia_ = m;
        break;
      }
    reconstruir();
  });
  linha->addWidget(combo, 1);
  v->addLayout(linha);
  if (!conferencia_) {
    v->addWidget(rotulo(QStringLiteral("Nenhum manifesto selecionado.")));
  } else {
    const MdfeModel& m = *conferencia_;
    QFrame* r = caixa();
    auto* rv = new QVBoxLayout(r);
    rv->addWidget(
        rotulo(QStringLiteral("MDF-e nº %1 • Emitente: %2").arg(m.numero).arg(m.emitenteNome), "font-weight: 700;"));
    rv->addWidget(rotulo(QStringLiteral("Percurso: %1 → %2 (%3) • Veículo: %4 • Motorista: %5")
                             .arg(m.ufCarregamento, m.ufDescarregamento, m.municipioDescarregamento(),
                                  m.veiculoTracao.placa, m.condutor().nome)));
    rv->addWidget(rotulo(QStringLiteral("%1 Notas Vinculadas • Valor Carga: %2")
                             .arg(m.quantidadeNfe)
                             .arg(dinheiro(m.valorTotalCargaCentavos))));
    v->addWidget(r);
    // Counts from 1. It stands beside the note, names the button and replaces the number of a key
    // that is too short.
    int i = 0;
    for (const QString& chave : m.todasChavesNfe()) {
      ++i;
      QFrame* c = caixa();
      auto* cv = new QHBoxLayout(c);
      cv->addWidget(
          rotulo(QStringLiteral("#%1   NF-e nº %2\nChave de Acesso: %3").arg(i).arg(numeroNfeDaChave(chave, i), chave),
                 "font-family: monospace;"),
          1);
      auto* abrir = AppButton::secondary(QStringLiteral("Abrir na Entrada de Mercadorias"),
                                         [this, chave, i] { abrirNaEntrada(chave, i); });
      abrir->setObjectName(QStringLiteral("abrirEntrada_%1").arg(i));
      cv->addWidget(abrir, 0, Qt::AlignVCenter);
      v->addWidget(c);
    }
  }
  v->addStretch();
  return w;
}

// Looks for a pre-entry with this key. If there is one, its current data opens in the entry flow;
// if not, the import of the note's XML opens. entradaAberta(true) means a pre-entry was found: a
// failed query and a note not yet imported both emit false.
void MdfeScreen::abrirNaEntrada(const QString& chave, int posicao) {
  QPointer<MdfeScreen> self(this);
  // The worker holds this shared pointer, so the database lives until the query ends even if the
  // screen is closed meanwhile.
  const std::shared_ptr<Database> banco = db();
  const QString numero = numeroNfeDaChave(chave, posicao);
  runInBackground<std::optional<PreEntradaModel>>(
      this, [banco, chave] { return PreEntradaRepository(banco, SyncOutboxPort::padrao()).obterPorChave(chave); },
      [self, numero](std::optional<PreEntradaModel> pre, std::exception_ptr falha) {
        if (!self) return;
        if (falha) {
          self->avisar(
              QStringLiteral("Não foi possível consultar a Entrada de Mercadorias: ") + describeException(falha),
              QStringLiteral("Erro ao Abrir a Entrada"), static_cast<int>(PopupType::error));
          emit self->entradaAberta(false);
          return;
        }
        if (pre) {
          abrirEtapaEntrada(self, *pre);
          AppToast::info(
              self, QStringLiteral("Nota Fiscal nº %1 carregada para o fluxo de Entrada de Mercadorias!").arg(numero));
        } else {
          // no pre-entry for the key yet: the receipt starts from the note's XML
          abrirImportacaoNfe(self);
          AppToast::info(self, QStringLiteral("A Nota Fiscal nº %1 ainda não foi importada na Entrada de Mercadorias: "
                                              "selecione o XML da nota para iniciar a entrada.")
                                   .arg(numero));
        }
        emit self->entradaAberta(pre.has_value());
      });
}

// Asks first; the deletion itself is in removerConfirmado(). Only an explicit yes goes on, as an
// empty answer or a refusal does nothing. m is captured by value because the answer comes after
// this method has returned.
void MdfeScreen::remover(const MdfeModel& m) {
  QPointer<MdfeScreen> self(this);
  BlurredPopupOptions o;
  o.confirmText = QStringLiteral("Excluir");
  o.cancelText = QStringLiteral("Voltar");
  o.autoClose = false;
  showBlurredPopup(this,
                   QStringLiteral("Excluir do sistema o MDF-e nº %1? Só um manifesto não transmitido à SEFAZ pode ser "
                                  "excluído; um autorizado termina pelo cancelamento ou pelo encerramento.")
                       .arg(m.numero),
                   QStringLiteral("Excluir MDF-e?"), PopupType::warning, o, [self, m](std::optional<bool> sim) {
                     if (self && sim && *sim) self->removerConfirmado(m);
                   });
}

// Three outcomes, each with its own popup: an exception with its text, true for removed, false
// when the database didn't take the change. The list is redrawn first in all of them, so the page
// behind the popup shows what the service now holds.
void MdfeScreen::removerConfirmado(const MdfeModel& m) {
  QPointer<MdfeScreen> self(this);
  MdfeService* s = &servico();
  // A manifest without an access key is handed over by its id, so it can still be removed.
  const QString chave = m.chaveAcesso.isEmpty() ? m.id : m.chaveAcesso;
  runInBackground<bool>(
      this, [s, chave] { return s->remover(chave); },
      [self](bool ok, std::exception_ptr falha) {
        if (!self) return;
        self->reconstruir();
        if (falha)
          self->avisar(describeException(falha), QStringLiteral("MDF-e Não Excluído"),
                       static_cast<int>(PopupType::error));
        else if (ok)
          self->avisar(QStringLiteral("Manifesto removido da listagem."), QStringLiteral("MDF-e Removido"),
                       static_cast<int>(PopupType::success));
        else
          self->avisar(QStringLiteral("O manifesto não pôde ser marcado como removido no banco de dados."),
                       QStringLiteral("Erro ao Remover MDF-e"), static_cast<int>(PopupType::error));
      });
}

// Asks, then sends the cancellation in the background. The screen can close both while the
// question is open and while the event is being sent, so self is tested in each callback. No
// signal is emitted if the user declines; after a yes, cancelamentoConcluido() carries the
// outcome.
void MdfeScreen::confirmarCancelamento(const MdfeModel& m) {
  QPointer<MdfeScreen> self(this);
  BlurredPopupOptions o;
  o.confirmText = QStringLiteral("Confirmar Cancelamento");
  o.cancelText = QStringLiteral("Voltar");
  o.autoClose = false;
  showBlurredPopup(this,
                   QStringLiteral("Deseja realmente cancelar o MDF-e nº %1 na SEFAZ? Esta ação não pode ser desfeita.")
                       .arg(m.numero),
                   QStringLiteral("Cancelar MDF-e"), PopupType::warning, o, [self, m](std::optional<bool> r) {
                     if (!self || !r || !*r) return;
                     MdfeService* s = &self->servico();
                     const QString chave = m.chaveAcesso;
                     runInBackground<MdfeService::Resultado>(
                         self, [s, chave] { return s->cancelarMdfe(chave); },
                         [self, m](MdfeService::Resultado r2, std::exception_ptr falha) {
                           if (!self) return;
                           self->reconstruir();
                           // The service's own result decides here, without reading the manifest
                           // again as encerrar() does. With an exception its text is shown,
                           // otherwise the message that came with the refusal.
                           const bool ok = !falha && r2.sucesso;
                           if (ok)
                             self->avisar(QStringLiteral("Manifesto nº %1 cancelado com sucesso.").arg(m.numero),
                                          QStringLiteral("MDF-e Cancelado"), static_cast<int>(PopupType::success));
                           else
                             self->avisar(falha ? describeException(falha) : r2.mensagem,
                                          QStringLiteral("Cancelamento não concluído"),
                                          static_cast<int>(PopupType::error));
                           emit self->cancelamentoConcluido(ok);
                         });
                   });
}

// Fills a dialog from the manifest passed in. show() returns at once and leaves the screen usable,
// so several can be open together, and the dialog doesn't follow later changes of the manifest.
// WA_DeleteOnClose frees it when it is closed, by the button as well.
void MdfeScreen::mostrarDetalhes(const MdfeModel& m) {
  auto* d = new QDialog(this);
  d->setAttribute(Qt::WA_DeleteOnClose);
  d->setObjectName(QStringLiteral("detalhesDamdfe"));
  d->setWindowTitle(QStringLiteral("DAMDFE • Manifesto Eletrônico nº %1").arg(m.numero));
  d->setMaximumSize(700, 650);
  d->resize(640, 520);
  auto* v = new QVBoxLayout(d);
  v->addWidget(rotulo(QStringLiteral("DAMDFE • Manifesto Eletrônico nº %1").arg(m.numero),
                      "font-weight: 700; font-size: 16px;"));
  v->addWidget(rotulo(QStringLiteral("Documento Auxiliar do Manifesto de Documentos Fiscais Eletrônicos")));
  v->addWidget(rotulo(m.emitenteNome, "font-weight: 600;"));
  v->addWidget(rotulo(QStringLiteral("CNPJ: ") + DocumentFormatter::formatCpfCnpj(m.emitenteCnpj)));
  v->addWidget(rotulo(QStringLiteral("CHAVE: ") + m.chaveAcesso, "font-family: monospace; font-weight: 700;"));
  // no invented protocol: a manifest without one says so
  v->addWidget(rotulo(QStringLiteral("PROTOCOLO: ") + m.protocoloAutorizacao.value_or(QStringLiteral("Não autorizado")),
                      m.protocoloAutorizacao ? "color: #1a7f37;" : "color: #9a6700;"));
  auto* g = new QGridLayout;
  int linha = 0;
  // Adds one row of caption and value. The row number moves on with the second widget, after both
  // used the same row, so the order of these two calls matters. Captions have a fixed width to
  // keep the values aligned.
  const auto par = [&](const QString& l, const QString& valor) {
    auto* rl = rotulo(l, "font-weight: 600;");
    rl->setFixedWidth(190);
    g->addWidget(rl, linha, 0);
    g->addWidget(rotulo(valor), linha++, 1);
  };
  par(QStringLiteral("Situação:"), rotuloStatus(m));
  par(QStringLiteral("Percurso:"),
      QStringLiteral("%1 → %2 (%3)").arg(m.ufCarregamento, m.ufDescarregamento, m.municipioDescarregamento()));
  par(QStringLiteral("Veículo de Tração:"), QStringLiteral("%1 / %2 (RNTRC: %3)")
                                                .arg(m.veiculoTracao.placa, m.veiculoTracao.uf,
                                                     m.veiculoTracao.rntrc.value_or(QStringLiteral("Não informado"))));
  par(QStringLiteral("Condutor:"), QStringLiteral("%1 (CPF: %2)").arg(m.condutor().nome, m.condutor().cpf));
  par(QStringLiteral("Peso Bruto Total:"), QStringLiteral("%1 Kg").arg(peso(m.pesoBrutoKg)));
  par(QStringLiteral("Valor Total da Mercadoria:"), dinheiro(m.valorTotalCargaCentavos));
  par(QStringLiteral("Quantidade de NF-e:"), QStringLiteral("%1 notas vinculadas").arg(m.quantidadeNfe));
  if (m.seguro)
    par(QStringLiteral("Seguradora:"),
        QStringLiteral("%1 (Apólice: %2)").arg(m.seguro->seguradoraNome, m.seguro->numeroApolice));
  if (m.isEncerrado()) {
    par(QStringLiteral("Status de Encerramento:"),
        QStringLiteral("ENCERRADO na SEFAZ em ") +
            (m.dataEncerramento ? dataHora(m.dataEncerramento) : QStringLiteral("data não registrada")));
    par(QStringLiteral("Protocolo Encerramento:"), m.protocoloEncerramento.value_or(QStringLiteral("Não informado")));
  }
  v->addLayout(g);
  // the manifest's kept events (procEventoMDFe), each to read and save
  if (!m.eventos.isEmpty()) v->addWidget(rotulo(QStringLiteral("Eventos registrados"), "font-weight: 700;"));
  for (const MdfeEventoModel& e : m.eventos) {
    XmlGuardado x;
    x.descricao = e.descricaoEvento;
    x.detalhe = QStringLiteral("Tipo: %1 | Protocolo: %2 | %3")
                    .arg(e.tipoEventoCodigo, e.protocolo.value_or(QStringLiteral("N/A")), dataHora(e.dataEvento));
    // The processed event is preferred; failing that, the XML that was sent is offered. An event
    // with neither gets no row below. registrado also picks the ending of the file name, so the
    // two kinds can be told apart once saved.
    x.registrado = e.xmlProc && !e.xmlProc->isEmpty();
    x.xml = x.registrado ? *e.xmlProc : e.xmlEnvio.value_or(QString());
    // Key, event type and sequence make the name, so files of several events don't overwrite each
    // other. Sequence 1 of type 110112 with its processed XML gives the key followed by
    // "-110112-01-procEventoMDFe.xml".
    x.nomeArquivo = m.chaveAcesso + QLatin1Char('-') + e.tipoEventoCodigo + QLatin1Char('-') +
                    QString::number(e.sequencia).rightJustified(2, QLatin1Char('0')) +
                    (x.registrado ? QStringLiteral("-procEventoMDFe.xml") : QStringLiteral("-eventoMDFe.xml"));
    if (!x.xml.isEmpty()) v->addWidget(XmlGuardadoUi::linha(d, x));
  }
  auto* fechar = AppButton::secondary(QStringLiteral("Fechar"), [d] { d->accept(); });
  v->addWidget(fechar, 0, Qt::AlignRight);
  d->show();
}
