/*
 * Lets a user choose a scale model, a connection type and a serial port for one terminal, test a
 * weighing and save the outcome. The screen's fields hold the state: setters change them and then
 * call construir(), which drops the widgets and builds the page again from those fields.
 * inicializarDados() fills them after construction from the catalogue, the detected ports and the
 * stored configuration. testarPesagem() tries the unsaved choices in the background and comes back
 * through a callback, while salvar() stores them, calls onSaved_ and ends in fechar().
 */
#include "screens/configuracoes/balancas/configurar_balanca_screen.h"

#include "screens/ajuda/ajuda_telas.h"

#include "core/constants/app_colors.h"
#include "core/navigation/app_keyboard_navigation.h"
#include "core/navigation/app_navigator.h"
#include "core/utils/log.h"
#include "core/utils/run_in_background.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_spinner.h"
#include "core/widgets/app_toast.h"
#include "repositories/balanca_catalogo_repository.h"
#include "screens/configuracoes/balancas/catalogo_balancas_screen.h"
#include "services/hardware/balanca/balanca_protocolos.h"
#include "services/hardware/balanca/balanca_service.h"
#include "services/terminal/terminal_configuracao_service.h"
#include "services/terminal/terminal_service.h"
#include "widgets/button/app_button.h"
#include "widgets/form/app_choice_fields.h"

#include <QCoreApplication>
#include <QDialog>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <stdexcept>

namespace {

// Gives the "#rrggbb" form that style sheets accept; name() leaves the alpha out, so a translucent
// colour comes out opaque.
QString corCb(QRgb c) { return QColor(c).name(); }

// The label is created without a parent, so the caller must put it in a layout, which then gives
// it an owner.
QLabel* rotuloCb(const QString& texto, const QString& estilo, bool quebra = false) {
  auto* l = new QLabel(texto);
  l->setStyleSheet(estilo);
  l->setWordWrap(quebra);
  return l;
}

// The style rule is tied to the object name on purpose: QLabel is itself a QFrame, so a plain
// QFrame rule would draw the border and background around the labels inside the box as well. A
// caller that renames the box loses its look.
QFrame* caixaCb(const QString& fundo = QStringLiteral("white"), const QString& borda = QStringLiteral("#E2E8F0"),
              int espessura = 1) {
  auto* f = new QFrame;
  f->setObjectName(QStringLiteral("caixaBalanca"));
  f->setStyleSheet(QStringLiteral("QFrame#caixaBalanca{background:%1;border:%2px solid %3;border-radius:12px;}")
                       .arg(fundo)
                       .arg(espessura)
                       .arg(borda));
  return f;
}

// Empties a layout but keeps the layout itself, so construir() can fill raiz_ again. takeAt(0)
// returns null once nothing is left, which ends the loop.
void limparCb(QLayout* layout) {
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      // The widget is hidden at once, since it would otherwise stay visible until its deletion.
      // The deletion waits for the event loop because construir() can run inside the click handler
      // of a button that is being removed here.
      w->hide();
      w->deleteLater();
    } else if (QLayout* l = item->layout()) {
      limparCb(l);
      delete l;
    }
    delete item;
  }
}

// A shortcut card for a well-known model. idNome is a fragment looked up in the lower-cased
// catalogue name, so it must be written in lower case: "prix 3" finds "Toledo Prix 3 Fit", while
// "Prix 3" would find nothing.
struct CartaoModelo {
  const char* idNome;
  const char* titulo;
  const char* subtitulo;
};
// Cards appear in this order. The texts are shown from here and not from the catalogue; the
// catalogue only supplies the id that a click selects.
constexpr CartaoModelo kCartoes[] = {{"prix 3", "Toledo Prix 3", "Prix 3 / 3 Fit / 3 Plus"},
                                     {"9090", "Toledo 9090", "Linha Prix 5"},
                                     {"2090", "Toledo 2090", "Linha 2090"},
                                     {"8150", "Toledo 8150", "Linha 8150"}};

// One way of connecting the scale. codigo is the value kept in tipoConexao_ and written by
// salvar(), so changing it affects stored data, while the other three are display text.
struct Conexao {
  const char* codigo;
  const char* titulo;
  const char* subtitulo;
  const char* icone;
};
constexpr Conexao kConexoes[] = {{"SERIAL_COM", "Porta Serial (COM)", "Conexão direta (cabo RS-232)", "⇆"},
                                 {"USB_SERIAL", "USB para Serial", "Adaptador USB (recomendado)", "🖧"},
                                 {"BLUETOOTH", "Bluetooth", "Conexão via Bluetooth", "ᛒ"}};

// Three decimals with a decimal comma, so 1.5 becomes "1,500". QString::number ignores the system
// locale and writes a dot without thousands separators, which makes the single replacement enough.
QString pesoSemUnidade(double kg) { return QString::number(kg, 'f', 3).replace(QLatin1Char('.'), QLatin1Char(',')); }

}  // namespace

// Keeps a copy of the terminal record, which salvar() replaces only after a successful write.
// Without a repository from the caller the screen creates its own.
ConfigurarBalancaScreen::ConfigurarBalancaScreen(std::optional<ComputadorModel> terminal, std::function<void()> onSaved,
                                                 std::function<void()> aoFechar,
                                                 std::shared_ptr<BalancaCatalogoRepository> repo, QWidget* parent)
    : QWidget(parent),
      onSaved_(std::move(onSaved)),
      aoFechar_(std::move(aoFechar)),
      repo_(repo ? std::move(repo) : std::make_shared<BalancaCatalogoRepository>()),
      // the given terminal, else this computer's, else a new record
      computador_(terminal ? *terminal
                           : TerminalService::instance().computadorAtual().value_or(ComputadorModel(
                                 QStringLiteral("empresa-principal"), QStringLiteral("filial-principal"),
                                 QStringLiteral("Caixa 01")))) {
  setObjectName(QStringLiteral("ConfigurarBalancaScreen"));
  // A QWidget subclass does not paint a style sheet background by itself; this attribute makes it
  // do so.
  setAttribute(Qt::WA_StyledBackground);
  setStyleSheet(QStringLiteral("ConfigurarBalancaScreen{background:%1;}").arg(corCb(AppColors::kSurfaceLight)));
  raiz_ = new QVBoxLayout(this);
  raiz_->setContentsMargins(0, 0, 0, 0);
  raiz_->setSpacing(0);
  construir();
  QPointer<ConfigurarBalancaScreen> self(this);
  // Loading waits for the next turn of the event loop, so the constructor returns before the
  // catalogue is read and abrir() can place the page first. An error toast then also has a page to
  // appear on.
  QTimer::singleShot(0, this, [self] {
    if (self) self->inicializarDados();
  });
}

ConfigurarBalancaScreen::~ConfigurarBalancaScreen() = default;

// Returns the screen without waiting for it to close; the outcome reaches the caller through
// onSaved and aoFechar. onSaved runs after a successful save, and aoFechar whenever fechar() runs,
// saved or not.
ConfigurarBalancaScreen* ConfigurarBalancaScreen::abrir(QWidget* context, std::optional<ComputadorModel> terminal,
                                                        std::function<void()> onSaved, std::function<void()> aoFechar) {
  auto* tela = new ConfigurarBalancaScreen(std::move(terminal), std::move(onSaved), std::move(aoFechar));
  // over a modal dialog (the counter's weighing) a page beneath it could not be reached
  auto* nav = AppNavigator::currentState();
  // Looks at the top-level window of the context, so a widget nested deep inside a dialog counts
  // as being over that dialog.
  const bool sobreDialogo = context && qobject_cast<QDialog*>(context->window());
  if (nav && !sobreDialogo) {
    nav->push(tela, QStringLiteral("ConfigurarBalancaScreen"));
  } else {
    // No navigator owns the page here, so it must delete itself when closed. Application modality
    // puts it in front of a modal dialog that is already open.
    tela->setAttribute(Qt::WA_DeleteOnClose);
    tela->setWindowModality(Qt::ApplicationModal);
    tela->setWindowTitle(QStringLiteral("Configurar Balança"));
    // Takes the size of the calling window but at least 1200 by 820, each side on its own: a
    // window of 1000 by 900 gives 1200 by 900.
    if (context && context->window()) tela->resize(context->window()->size().expandedTo(QSize(1200, 820)));
    tela->show();
  }
  return tela;
}

// Common exit for the back button, the cancel button and a finished save. fechado_ makes later
// calls return at once, so aoFechar runs a single time, and it also tells a pending test callback
// to drop its result.
void ConfigurarBalancaScreen::fechar() {
  if (fechado_) return;
  fechado_ = true;
  // A test still running in the background is told to stop, since its result has no page to go to
  // any more.
  if (testando()) BalancaService::instance().cancelarOperacao();
  // Copied to a local because taking the route away or closing the window may destroy this screen.
  // After that point no member may be touched, and the callback must still be callable.
  auto aoFechar = aoFechar_;
  if (auto* nav = AppNavigator::currentState(); nav && nav->indexOf(this) >= 0) {
    nav->removeRoute(this);
  } else {
    close();
    deleteLater();
  }
  if (aoFechar) aoFechar();
}

// Reads the catalogue, the ports and the stored configuration, then settles the choices in order
// of strength: stored values first, then the defaults of the catalogue. The order of the steps
// matters, since later ones test whether earlier ones left a value empty.
void ConfigurarBalancaScreen::inicializarDados() {
  carregando_ = true;
  // The repository results go into locals first and reach the members only when all reads have
  // succeeded, so an exception halfway does not leave new manufacturers beside old models.
  QList<BalancaFabricanteModel> fabs;
  QList<BalancaModeloModel> mods;
  QList<BalancaPerfilModel> perfs;
  std::optional<TerminalBalancaConfigModel> config;
  try {
    fabs = repo_->obterFabricantes(true);
    mods = repo_->obterModelos(true);
    // Profiles are fetched model by model and joined into one flat list; aplicarPerfilDoModelo()
    // later filters that list by modeloId.
    for (const auto& m : mods) perfs += repo_->obterPerfisPorModelo(m.id, true);
    portas_ = BalancaService::listarPortasSeriaisDisponiveis();
    config = repo_->obterConfiguracaoPorTerminal(computador_.id);
  } catch (const std::exception& e) {
    // The loading flag must be cleared before construir(), which would otherwise draw the spinner
    // again. The page then opens with whatever the fields hold, and the toast explains the
    // failure.
    carregando_ = false;
    construir();
    AppToast::error(this, QStringLiteral("Erro ao carregar catálogo de balanças: ") + QString::fromUtf8(e.what()));
    return;
  }
  fabricantes_ = fabs;
  modelos_ = mods;
  perfis_ = perfs;
  configuracao_ = config;
  // a machine's own ports: the first real one, else the simulator
  for (const auto& p : portas_) {
    // Fills the port only while it is empty or the simulator. With the simulator, COM3 and COM4
    // detected and no port yet, the first pass takes the simulator, the second replaces it with
    // COM3, and the break below keeps COM4 from being looked at.
    if (porta_.isEmpty() || porta_ == QLatin1String(PortasSeriais::kSimulador)) porta_ = p.portaNome;
    if (p.portaNome != QLatin1String(PortasSeriais::kSimulador)) break;
  }
  // Reached with an empty port when nothing was detected, so that the test and the save have a
  // port name to work with.
  if (porta_.isEmpty()) porta_ = QString::fromLatin1(PortasSeriais::kSimulador);
  if (configuracao_) {
    modeloId_ = configuracao_->modeloId;
    perfilId_ = configuracao_->perfilComunicacaoId;
    // The stored port wins over the detected one, even when it is not plugged in now;
    // colunaEsquerda() adds it to the list in that case. An empty stored port leaves the detected
    // one in place.
    if (configuracao_->portaCom && !configuracao_->portaCom->isEmpty()) porta_ = *configuracao_->portaCom;
    if (configuracao_->configuracaoAplicada) {
      const auto doc = QJsonDocument::fromJson(configuracao_->configuracaoAplicada->toUtf8());
      // Text that is not a JSON object is passed over and the line settings stay as they were.
      // Inside an object each key is tested on its own, so a configuration that lacks "timeoutMs"
      // still restores its baud rate.
      if (doc.isObject()) {
        const QJsonObject o = doc.object();
        if (o.contains(QStringLiteral("baudRate"))) baudRate_ = static_cast<int>(o.value(QStringLiteral("baudRate")).toDouble());
        if (o.contains(QStringLiteral("dataBits"))) dataBits_ = static_cast<int>(o.value(QStringLiteral("dataBits")).toDouble());
        if (o.contains(QStringLiteral("stopBits"))) stopBits_ = static_cast<int>(o.value(QStringLiteral("stopBits")).toDouble());
        if (o.contains(QStringLiteral("timeoutMs"))) timeoutMs_ = static_cast<int>(o.value(QStringLiteral("timeoutMs")).toDouble());
        if (o.contains(QStringLiteral("paridade"))) paridade_ = o.value(QStringLiteral("paridade")).toVariant().toString();
        if (o.contains(QStringLiteral("protocoloId")))
          protocoloId_ = o.value(QStringLiteral("protocoloId")).toVariant().toString();
      }
    }
  }
  // Nothing stored yet: suggest the first model whose name contains "prix 3", in any letter case,
  // else the first of the catalogue. The brand comes from that model, so the two dropdowns agree.
  if (!modeloId_ && !modelos_.isEmpty()) {
    const BalancaModeloModel* escolhido = &modelos_.first();
    for (const auto& m : modelos_) {
      if (m.nomeModelo.toLower().contains(QLatin1String("prix 3"))) {
        escolhido = &m;
        break;
      }
    }
    modeloId_ = escolhido->id;
    fabricanteId_ = escolhido->fabricanteId;
  } else if (modeloId_) {
    // The brand is worked out from the stored model and not kept from before. If that model is
    // absent from the loaded list the brand stays empty here, and the next step falls back to the
    // first manufacturer.
    fabricanteId_.reset();
    for (const auto& m : modelos_)
      if (m.id == *modeloId_) fabricanteId_ = m.fabricanteId;
  }
  if (!fabricanteId_ && !fabricantes_.isEmpty()) fabricanteId_ = fabricantes_.first().id;
  // Runs only without a stored profile. Applying the default profile unconditionally would
  // overwrite the line settings just restored from the stored configuration.
  if (!perfilId_ && modeloId_) aplicarPerfilDoModelo(*modeloId_);
  carregando_ = false;
  construir();
}

// Picks the communication profile of a model: the first one marked as default, else the first one
// listed. The line settings are copied from a default profile only. The pointers refer into
// perfis_, so the list must not change before they are used. It does not redraw; the caller calls
// construir().
void ConfigurarBalancaScreen::aplicarPerfilDoModelo(const QString& modeloId) {
  const BalancaPerfilModel* padrao = nullptr;
  const BalancaPerfilModel* primeiro = nullptr;
  for (const auto& p : perfis_) {
    if (p.modeloId != modeloId) continue;
    if (!primeiro) primeiro = &p;
    if (p.perfilPadrao && !padrao) padrao = &p;
  }
  // A model without profiles clears perfilId_. salvar() then stores the terminal but builds no
  // scale configuration row, because that row needs both a model and a profile.
  perfilId_ = padrao ? std::optional(padrao->id) : primeiro ? std::optional(primeiro->id) : std::nullopt;
  if (padrao) {
    baudRate_ = padrao->baudRate;
    dataBits_ = padrao->dataBits;
    paridade_ = padrao->paridade;
    stopBits_ = padrao->stopBits;
    protocoloId_ = padrao->protocoloId;
  }
}

// Sets model, brand and profile together so they cannot drift apart, then redraws. The model
// dropdown, the cards and escolherFabricante() all come through here. An id that is not in the
// loaded catalogue changes nothing and does not redraw.
void ConfigurarBalancaScreen::selecionarModeloPorId(const QString& id) {
  const BalancaModeloModel* achado = nullptr;
  for (const auto& m : modelos_)
    if (m.id == id) achado = &m;
  if (!achado) return;
  modeloId_ = achado->id;
  fabricanteId_ = achado->fabricanteId;
  aplicarPerfilDoModelo(achado->id);
  construir();
}

// Changing the brand also moves the model to the first one of that brand, because the model
// dropdown lists only models of the chosen brand.
void ConfigurarBalancaScreen::escolherFabricante(const QString& id) {
  if (id.isEmpty()) return;
  fabricanteId_ = id;
  for (const auto& m : modelos_) {
    if (m.fabricanteId == id) {
      // This call sets the brand again, applies the profile and rebuilds the page, hence the
      // return before the construir() below.
      selecionarModeloPorId(m.id);
      return;
    }
  }
  // Reached for a brand without models. Only the brand changes: modeloId_ keeps its value, and
  // salvar() takes the brand from that model if it is in the catalogue.
  construir();
}

// An empty name is ignored, so a cleared dropdown does not wipe the port in use.
void ConfigurarBalancaScreen::definirPorta(const QString& porta) {
  if (porta.isEmpty()) return;
  porta_ = porta;
  construir();
}

// Marks how the scale is attached and leaves port and line settings alone. salvar() stores the
// code; testarPesagem() does not copy it into the record it tests.
void ConfigurarBalancaScreen::definirTipoConexao(const QString& codigo) {
  tipoConexao_ = codigo;
  construir();
}

// Sets the four line parameters together and redraws once. The values are taken as given, without
// a range check, and the chosen profile id is left as it is.
void ConfigurarBalancaScreen::definirLinha(int baud, int dataBits, const QString& paridade, int stopBits) {
  baudRate_ = baud;
  dataBits_ = dataBits;
  paridade_ = paridade;
  stopBits_ = stopBits;
  construir();
}

// Empties the history shown on the page. The current weight, the status and the test result that
// salvar() stores are separate fields and stay.
void ConfigurarBalancaScreen::limparLeituras() {
  leituras_.clear();
  construir();
}

// Builds the text kept in configuracaoAplicada, whose keys inicializarDados() looks up when the
// screen opens again; renaming a key here cuts that link. It is put together by hand because
// QJsonObject sorts its keys. A result starts like
// {"baudRate":9600,"dataBits":8,"paridade":"NONE","stopBits":1.
QString ConfigurarBalancaScreen::configuracaoAplicadaJson() const {
  // a quoted JSON string of `t`
  auto texto = [](const QString& t) {
    // Lets Qt do the quoting and escaping: NONE becomes the array ["NONE"], and cutting off the
    // first and the last character leaves "NONE" with its quotes.
    return QString::fromUtf8(QJsonDocument(QJsonArray{t}).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
  };
  // members in a fixed order, as the terminal form writes them
  return QStringLiteral(
             R"({"baudRate":%1,"dataBits":%2,"paridade":%3,"stopBits":%4,"protocoloId":%5,"timeoutMs":%6,"tipoConexao":%7})")
      .arg(baudRate_)
      .arg(dataBits_)
      .arg(texto(paridade_))
      .arg(stopBits_)
      .arg(texto(protocoloId_))
      .arg(timeoutMs_)
      .arg(texto(tipoConexao_));
}

void ConfigurarBalancaScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // the columns sit side by side from 960 px on
  const bool lado = width() >= 960;
  // Rebuilds only when the width crosses the limit, not on each resize step: going from 959 to 960
  // redraws once, going on to 1400 does nothing.
  if (lado != ladoALado_) {
    ladoALado_ = lado;
    QPointer<ConfigurarBalancaScreen> self(this);
    // Rebuilding is put off until the resize has been handled, since construir() removes the very
    // children that are being laid out.
    QTimer::singleShot(0, this, [self] {
      if (self) self->construir();
    });
  }
}

// Tries the choices on the page before they are saved. The work runs in the background and the
// callback updates the fields, redraws and emits testeTerminado(). A second call during a test
// returns at once, so two tests do not compete for the port.
void ConfigurarBalancaScreen::testarPesagem() {
  if (testando()) return;
  estadoTeste_ = EstadoTeste::testando;
  mensagemTeste_.clear();
  // Redraws before the work starts, so the status shows the test in progress and the test button
  // is disabled.
  construir();
  // A copy of the record carries the unsaved choices. computador_ stays as stored, and the
  // background task owns its data instead of reading fields the user may change meanwhile.
  ComputadorModel t = computador_;
  t.balancaHabilitada = true;
  t.balancaPorta = porta_;
  t.balancaBaudRate = baudRate_;
  t.balancaDataBits = dataBits_;
  t.balancaParidade = paridade_;
  t.balancaStopBits = stopBits_;
  t.balancaProtocolo = protocoloId_;
  t.balancaTimeoutMs = timeoutMs_;
  QPointer<ConfigurarBalancaScreen> self(this);
  // The port is remembered at the start, because the user can pick another one during the test and
  // the error message must name the port that was tried.
  const QString porta = porta_;
  runInBackground<BalancaProgressoTeste>(
      this, [t] { return BalancaService::instance().testarComunicacaoComEtapas(t); },
      [self, porta](BalancaProgressoTeste fim, std::exception_ptr erro) {
        // The screen may have been destroyed, or closed but not yet deleted. In both cases the
        // result is dropped and testeTerminado() is not emitted.
        if (!self || self->fechado_) return;
        const QString agora = QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
        // The service threw instead of reporting a result. The page shows the failure, but
        // testeEm_ and resultadoTeste_ are left alone, so salvar() does not record this as a
        // finished test.
        if (erro) {
          self->estadoTeste_ = EstadoTeste::falhou;
          self->mensagemTeste_ =
              QStringLiteral("Não foi possível ler da porta %1. Verifique o cabo e tente novamente.").arg(porta);
          self->pesoTexto_.reset();
          self->construir();
          AppToast::error(self, self->mensagemTeste_);
          emit self->testeTerminado();
          return;
        }
        self->testeEm_ = QDateTime::currentDateTime();
        // Success needs both the flag and a reading; a success without a reading is handled as a
        // failure below, so the page does not claim a weight it does not have.
        if (fim.isSucesso() && fim.resultadoLeitura) {
          const auto& r = *fim.resultadoLeitura;
          self->estadoTeste_ = EstadoTeste::conectada;
          self->pesoTexto_ = r.pesoFormatado();
          self->mensagemTeste_ = QStringLiteral("Conectada e funcionando normalmente.");
          self->resultadoTeste_ = QStringLiteral("CONECTADA: ") + r.pesoFormatado();
          // Newest first, which colunaDireita() relies on when it shows the top five. The
          // situation depends on the weight alone: 1.25 kg is listed as "1,250" and "Estável",
          // while zero, a negative or a missing weight gives "Sem produto".
          self->leituras_.prepend({agora, pesoSemUnidade(r.pesoKg.value_or(0)),
                                   r.pesoKg.value_or(0) > 0 ? QStringLiteral("Estável") : QStringLiteral("Sem produto")});
          self->construir();
          AppToast::success(self, QStringLiteral("Comunicação estabelecida! Peso capturado: ") + r.pesoFormatado());
        } else {
          const QString titulo = fim.mensagemFalhaTitulo.value_or(QStringLiteral("Falha no teste da balança"));
          QString descricao = fim.mensagemFalhaDescricao.value_or(QString());
          // The detail of a failed stage is more precise than the general description, so it
          // replaces it. With several failed stages that have details, the last one stays.
          for (const auto& e : fim.etapas)
            if (e.status == BalancaEtapaStatus::falhou && !e.detalhe.isEmpty()) descricao = e.detalhe;
          self->estadoTeste_ = EstadoTeste::falhou;
          self->pesoTexto_.reset();
          // Title and description are joined by a colon, and a missing description leaves the
          // title alone, without a dangling ": ".
          self->mensagemTeste_ = descricao.isEmpty() ? titulo : titulo + QStringLiteral(": ") + descricao;
          self->resultadoTeste_ = QStringLiteral("FALHA: ") + self->mensagemTeste_;
          self->construir();
          AppToast::error(self, self->mensagemTeste_);
        }
        emit self->testeTerminado();
      });
}

// Stores the choices for the terminal, reads them back as a check, then notifies and closes. On
// failure the page stays open with the choices intact and the button enabled again, so the user
// can retry.
void ConfigurarBalancaScreen::salvar() {
  if (salvando_) return;
  salvando_ = true;
  construir();
  // Changes go to a copy; computador_ takes them over only after everything has succeeded.
  ComputadorModel r = computador_;
  r.balancaHabilitada = true;
  // Brand, model and profile are written only when chosen. Otherwise the values already in the
  // terminal record stay.
  if (fabricanteId_) r.balancaFabricanteId = fabricanteId_;
  if (modeloId_) r.balancaModeloId = modeloId_;
  // the make and the name stored beside the model are the model's own
  for (const auto& m : modelos_) {
    if (!modeloId_ || m.id != *modeloId_) continue;
    r.balancaFabricanteId = m.fabricanteId;
    r.balancaModelo = m.nomeModelo;
  }
  if (perfilId_) r.balancaPerfilId = perfilId_;
  r.balancaPorta = porta_;
  r.balancaBaudRate = baudRate_;
  r.balancaDataBits = dataBits_;
  r.balancaParidade = paridade_;
  r.balancaStopBits = stopBits_;
  r.balancaProtocolo = protocoloId_;
  r.balancaTimeoutMs = timeoutMs_;
  r.balancaTipoConexao = tipoConexao_;
  r.atualizadoEm = QDateTime::currentDateTime();
  std::optional<TerminalBalancaConfigModel> linha;
  // The configuration row links a terminal to a model and a profile, so it is built only when both
  // are known. Otherwise linha stays empty and is handed over that way.
  if (modeloId_ && perfilId_) {
    TerminalBalancaConfigModel c;
    // An existing row keeps its id. A new one gets an id derived from the terminal, so terminal
    // "t1" gives "tbc-t1" and a retry after a failed save produces the same id again.
    c.id = configuracao_ ? configuracao_->id : QStringLiteral("tbc-") + r.id;
    c.empresaId = r.empresaId;
    c.terminalId = r.id;
    c.modeloId = modeloId_;
    c.perfilComunicacaoId = perfilId_;
    c.portaCom = porta_;
    c.configuracaoAplicada = configuracaoAplicadaJson();
    c.capturaAutomatica = true;
    c.habilitada = true;
    // only a test that ran here, else the one stored before
    if (resultadoTeste_) {
      c.ultimoTesteEm = testeEm_;
      c.resultadoUltimoTeste = resultadoTeste_;
    } else if (configuracao_) {
      c.ultimoTesteEm = configuracao_->ultimoTesteEm;
      c.resultadoUltimoTeste = configuracao_->resultadoUltimoTeste;
    }
    c.atualizadoEm = QDateTime::currentDateTime();
    linha = c;
  }
  try {
    // Terminal record and scale row go to the service in one call. The NFC-e series is passed on
    // unchanged, since this screen does not edit it.
    TerminalConfiguracaoService().salvar({r, linha, r.serieNfce});
    // Hands the saved record to TerminalService, the same service the constructor asks for this
    // computer's record.
    TerminalService::instance().aplicarComputadorSalvo(r);
    // Reads the row back and compares the port. A missing row or a different port raises an
    // exception that the handler below reports like any other save error, so the success message
    // appears only after this check. Without a row to store the check is skipped.
    const auto gravada = repo_->obterConfiguracaoPorTerminal(r.id);
    if (linha && (!gravada || gravada->portaCom != linha->portaCom))
      throw std::runtime_error("a configuração da balança não foi encontrada após a gravação");
  } catch (const std::exception& e) {
    salvando_ = false;
    construir();
    AppToast::error(this, QStringLiteral("Erro ao salvar configuração: ") + QString::fromUtf8(e.what()));
    return;
  }
  computador_ = r;
  salvando_ = false;
  // Shown on the window and not on the page, because fechar() a few lines below takes the page off
  // the navigator.
  AppToast::success(window(), QStringLiteral("Configuração da balança salva com sucesso!"));
  // Runs before fechar(), so the caller hears of the save first and of the closing second, and the
  // member is used while the screen still exists.
  if (onSaved_) onSaved_();
  fechar();
}

void ConfigurarBalancaScreen::abrirCatalogo() { CatalogoBalancasScreen::abrir(this); }

void ConfigurarBalancaScreen::abrirDialogNaoSeiQualE() {
  auto* conteudo = new QWidget;
  auto* v = new QVBoxLayout(conteudo);
  v->setContentsMargins(0, 0, 0, 0);
  const QString estilo = QStringLiteral("font-size:13px;color:#334155;");
  v->addWidget(rotuloCb(QStringLiteral("Verifique a etiqueta do fabricante colada na lateral ou na parte traseira/inferior "
                                     "do equipamento."),
                      estilo, true));
  v->addWidget(rotuloCb(QStringLiteral("• Balanças de checkout (embutidas na mesa): Geralmente Toledo 8217 ou Elgin SA-110."),
                      estilo, true));
  v->addWidget(rotuloCb(QStringLiteral("• Balanças de mesa com teclado numérico: Normalmente Toledo Prix 3, Prix 3 Fit ou "
                                     "Filizola Platina."),
                      estilo, true));
  v->addWidget(rotuloCb(QStringLiteral("• Se tiver dúvidas, selecione \"Toledo do Brasil\" e \"Toledo Prix 3\", que é o "
                                     "padrão mais comum em lojas."),
                      estilo, true));
  // The buttons are created before the dialog they close. Both lambdas share this holder, which is
  // filled once the dialog exists; the QPointer inside turns null when the dialog deletes itself,
  // so a late click does nothing.
  auto dialogo = std::make_shared<QPointer<AppDialog>>();
  QPointer<ConfigurarBalancaScreen> self(this);
  AppDialog::Options o;
  o.maxWidth = 460;
  o.actions = {AppButton::secondary(QStringLiteral("Fechar"),
                                    [dialogo] {
                                      if (*dialogo) (*dialogo)->close();
                                    }),
               AppButton::primary(QStringLiteral("Abrir Catálogo Completo"), [dialogo, self] {
                 // The help dialog closes first, so it does not stay in front of the catalogue.
                 if (*dialogo) (*dialogo)->close();
                 if (self) self->abrirCatalogo();
               })};
  *dialogo = new AppDialog(this, QStringLiteral("ⓘ Identificar sua Balança"), conteudo, o);
  (*dialogo)->setAttribute(Qt::WA_DeleteOnClose);
  (*dialogo)->openOver();
}

// Draws the whole page from the fields, so a change to a field shows up only after this runs. It
// may be called again and again, as raiz_ itself is kept. Pointers to child widgets must not be
// held across a call.
void ConfigurarBalancaScreen::construir() {
  // every choice rebuilds the page: the keyboard stays on the control it was on
  const int lugar = AppKeyboardNavigation::focusRank(this);
  limparCb(raiz_);
  // While loading, a centred spinner stands in for the page. The early return matters: the parts
  // below read catalogue data that has not arrived yet.
  if (carregando_) {
    auto* w = new QWidget;
    auto* v = new QVBoxLayout(w);
    v->addStretch();
    v->addWidget(new AppSpinner(32), 0, Qt::AlignCenter);
    v->addStretch();
    raiz_->addWidget(w, 1);
    return;
  }
  // The title bar and the footer are added to raiz_ outside the scroll area, so going back,
  // cancelling and saving stay in reach on a low window.
  raiz_->addWidget(topo());
  auto* corpo = new QWidget;
  auto* v = new QVBoxLayout(corpo);
  v->setContentsMargins(24, 16, 24, 16);
  v->setSpacing(16);
  v->addWidget(stepper());
  auto* colunas = new QWidget;
  const bool lado = ladoALado_;
  // The cast gives both branches of the conditional the same pointer type; the two layout classes
  // do not convert to each other.
  QBoxLayout* c = lado ? static_cast<QBoxLayout*>(new QHBoxLayout(colunas)) : new QVBoxLayout(colunas);
  c->setContentsMargins(0, 0, 0, 0);
  c->setSpacing(16);
  // Side by side the columns share the width in the proportion 58 to 42. Stacked they get no
  // stretch and take the height they need.
  c->addWidget(colunaEsquerda(), lado ? 58 : 0);
  c->addWidget(colunaDireita(), lado ? 42 : 0);
  v->addWidget(colunas);
  v->addWidget(avancadas());
  v->addStretch();
  auto* rol = new QScrollArea;
  rol->setWidgetResizable(true);
  rol->setFrameShape(QFrame::NoFrame);
  rol->setWidget(corpo);
  raiz_->addWidget(rol, 1);
  raiz_->addWidget(rodape());
  AppKeyboardNavigation::focusAtRank(this, lugar);
}

QWidget* ConfigurarBalancaScreen::topo() {
  QPointer<ConfigurarBalancaScreen> self(this);
  auto* w = new QWidget;
  w->setObjectName(QStringLiteral("topoBalanca"));
  w->setAttribute(Qt::WA_StyledBackground);
  w->setStyleSheet(QStringLiteral("QWidget#topoBalanca{background:white;border-bottom:1px solid #E2E8F0;}"));
  auto* h = new QHBoxLayout(w);
  h->setContentsMargins(20, 12, 20, 12);
  h->addWidget(AppButton::ghost(QStringLiteral("arrow_back"), QStringLiteral("Voltar"), [self] {
    if (self) self->fechar();
  }));
  auto* textos = new QVBoxLayout;
  auto* linha = new QHBoxLayout;
  linha->addWidget(rotuloCb(QStringLiteral("Configurar Balança"), QStringLiteral("font-size:20px;font-weight:700;color:#0F172A;")));
  linha->addWidget(rotuloCb(QStringLiteral("Terminal: ") + computador_.nome,
                          QStringLiteral("font-size:12px;color:%1;background:%2;border-radius:8px;padding:3px 8px;")
                              .arg(AppColors::primaryDark().name(), AppColors::primaryLight().name())));
  linha->addStretch();
  textos->addLayout(linha);
  textos->addWidget(rotuloCb(
      QStringLiteral("Conecte a balança física instalada especificamente no terminal \"%1\".").arg(computador_.nome),
      QStringLiteral("font-size:13px;color:#64748B;")));
  h->addLayout(textos, 1);
  h->addWidget(AppButton::ghost(QStringLiteral("menu_book"), QStringLiteral("Catálogo de Balanças"), [self] {
    if (self) self->abrirCatalogo();
  }));
  // abrirArtigoDeAjuda() returns false when the article could not be opened, and the toast then
  // tells the user why nothing appeared. The self check comes first, so a destroyed screen is not
  // passed on.
  h->addWidget(AppButton::ghost(QStringLiteral("help"), QStringLiteral("Como configurar balança?"), [self] {
    if (self && !abrirArtigoDeAjuda(self, QStringLiteral("como-configurar-balanca-terminal")))
      AppToast::info(self, QStringLiteral("A central de ajuda não está disponível nesta janela."));
  }));
  return w;
}

// Draws the progress strip. The step is worked out afresh from the fields on each redraw and not
// stored, so it also moves back: after a failed test a screen at step 4 returns to step 3.
QWidget* ConfigurarBalancaScreen::stepper() {
  auto* f = caixaCb();
  auto* h = new QHBoxLayout(f);
  h->setContentsMargins(20, 12, 20, 12);
  const QList<QPair<QString, QString>> passos{{QStringLiteral("Modelo"), QStringLiteral("Escolha sua balança")},
                                              {QStringLiteral("Conexão"), QStringLiteral("Conecte ao computador")},
                                              {QStringLiteral("Teste"), QStringLiteral("Verifique o peso")},
                                              {QStringLiteral("Concluído"), QStringLiteral("Balança pronta")}};
  // where the set-up really stands: a model, then a port, then a test that read a weight
  int atual = 1;
  if (modeloId_) atual = 2;
  if (modeloId_ && !porta_.isEmpty()) atual = 3;
  if (estadoTeste_ == EstadoTeste::conectada) atual = 4;
  for (int i = 0; i < passos.size(); ++i) {
    if (i > 0) {
      auto* linha = new QFrame;
      linha->setFixedSize(40, 2);
      linha->setStyleSheet(QStringLiteral("background:#CBD5E1;"));
      h->addWidget(linha);
    }
    // Steps are numbered from 1 and the loop from 0. With a model and a port but no successful
    // test, atual is 3, so circles 1 to 3 are coloured and the fourth stays grey.
    const bool ativo = i + 1 <= atual;
    auto* circulo = rotuloCb(QString::number(i + 1),
                           QStringLiteral("background:%1;color:%2;border-radius:14px;font-weight:700;")
                               .arg(ativo ? AppColors::primary().name() : QStringLiteral("#E2E8F0"),
                                    ativo ? QStringLiteral("white") : QStringLiteral("#64748B")));
    circulo->setFixedSize(28, 28);
    circulo->setAlignment(Qt::AlignCenter);
    h->addWidget(circulo);
    auto* t = new QVBoxLayout;
    t->addWidget(rotuloCb(passos[i].first, QStringLiteral("font-weight:700;color:%1;").arg(ativo ? "#0F172A" : "#94A3B8")));
    t->addWidget(rotuloCb(passos[i].second, QStringLiteral("font-size:11px;color:#94A3B8;")));
    h->addLayout(t);
  }
  h->addStretch();
  return f;
}

// Builds the three working sections: model, connection and test. The controls do not change the
// fields themselves; they call the screen's methods, which set the fields and redraw.
QWidget* ConfigurarBalancaScreen::colunaEsquerda() {
  QPointer<ConfigurarBalancaScreen> self(this);
  // Runs a change on the next turn of the event loop. The change rebuilds the page and removes the
  // control that is still sending its signal, so it must not happen inside that signal. The screen
  // is checked again when the timer fires, as it may be gone by then.
  auto depois = [self](std::function<void(ConfigurarBalancaScreen&)> f) {
    if (self) QTimer::singleShot(0, self, [self, f] {
        if (self) f(*self);
      });
  };
  auto* f = caixaCb();
  auto* v = new QVBoxLayout(f);
  v->setContentsMargins(20, 16, 20, 16);
  v->setSpacing(10);
  // Adds a numbered heading with an explanation to the column layout v, plus an optional control
  // on its right. It appends to v, so the calls must follow the order on the page.
  auto secao = [&](int n, const QString& titulo, const QString& texto, QWidget* direita = nullptr) {
    auto* h = new QHBoxLayout;
    auto* c = rotuloCb(QString::number(n), QStringLiteral("background:%1;color:white;border-radius:12px;font-weight:700;")
                                             .arg(AppColors::primary().name()));
    c->setFixedSize(24, 24);
    c->setAlignment(Qt::AlignCenter);
    h->addWidget(c);
    h->addWidget(rotuloCb(titulo, QStringLiteral("font-size:16px;font-weight:700;color:#0F172A;")), 1);
    if (direita) h->addWidget(direita);
    v->addLayout(h);
    v->addWidget(rotuloCb(texto, QStringLiteral("font-size:13px;color:#64748B;"), true));
  };
  secao(1, QStringLiteral("Escolha o modelo da sua balança"),
        QStringLiteral("Selecione a marca e o modelo da sua balança. Se não souber, veja o catálogo."),
        AppButton::ghost(QStringLiteral("help"), QStringLiteral("Não sei qual é"), [self] {
          if (self) self->abrirDialogNaoSeiQualE();
        }));
  AppDropdown::Options marca;
  marca.label = QStringLiteral("Marca");
  for (const auto& x : fabricantes_) marca.items << AppDropdownItem{x.id, x.nome, {}};
  marca.value = fabricanteId_ ? QVariant(*fabricanteId_) : QVariant();
  marca.onChanged = [depois](const QVariant& val) {
    const QString id = val.toString();
    depois([id](ConfigurarBalancaScreen& t) { t.escolherFabricante(id); });
  };
  AppDropdown::Options modelo;
  modelo.label = QStringLiteral("Modelo");
  for (const auto& m : modelos_)
    if (!fabricanteId_ || m.fabricanteId == *fabricanteId_) modelo.items << AppDropdownItem{m.id, m.nomeModelo, {}};
  modelo.value = modeloId_ ? QVariant(*modeloId_) : QVariant();
  modelo.onChanged = [depois](const QVariant& val) {
    const QString id = val.toString();
    // An empty selection is dropped here, so clearing the dropdown does not trigger a pointless
    // lookup.
    if (!id.isEmpty()) depois([id](ConfigurarBalancaScreen& t) { t.selecionarModeloPorId(id); });
  };
  auto* linha = new QHBoxLayout;
  linha->addWidget(new AppDropdown(marca), 1);
  auto* dropModelo = new AppDropdown(modelo);
  dropModelo->setObjectName(QStringLiteral("dropModelo"));
  linha->addWidget(dropModelo, 1);
  v->addLayout(linha);
  v->addWidget(rotuloCb(QStringLiteral("Modelos compatíveis"), QStringLiteral("font-weight:700;color:#334155;")));
  auto* cartoes = new QHBoxLayout;
  for (const auto& c : kCartoes) {
    // Ties the card to the first catalogue model whose name contains the fragment. If "Prix 3 Fit"
    // is listed before "Prix 3", the card selects the Fit. Without a match the card is still
    // drawn, but a click has no effect.
    std::optional<QString> ligado;
    for (const auto& m : modelos_) {
      if (m.nomeModelo.toLower().contains(QLatin1String(c.idNome))) {
        ligado = m.id;
        break;
      }
    }
    // Marked only when the linked model itself is the chosen one. Another model that also contains
    // "prix 3" does not light up the card.
    const bool sel = ligado && modeloId_ && *ligado == *modeloId_;
    auto* b = new QPushButton;
    b->setObjectName(QStringLiteral("cartaoModelo"));
    // The object name is the same for all cards, so this property is what tells one from another.
    b->setProperty("idNome", QString::fromLatin1(c.idNome));
    b->setMinimumHeight(96);
    b->setCursor(Qt::PointingHandCursor);
    b->setText(QStringLiteral("⚖\n%1\n%2%3")
                   .arg(QString::fromUtf8(c.titulo), QString::fromUtf8(c.subtitulo), sel ? QStringLiteral("  ✓") : QString()));
    b->setStyleSheet(QStringLiteral("QPushButton{background:%1;border:%2px solid %3;border-radius:10px;color:#0F172A;"
                                    "font-size:12px;padding:6px;}")
                         .arg(sel ? AppColors::primaryLight().name() : QStringLiteral("white"))
                         .arg(sel ? 2 : 1)
                         .arg(sel ? AppColors::primary().name() : QStringLiteral("#E2E8F0")));
    // The linked id is copied into the lambda, because the loop variable is gone by the time of a
    // click.
    QObject::connect(b, &QPushButton::clicked, b, [depois, ligado] {
      if (ligado) depois([id = *ligado](ConfigurarBalancaScreen& t) { t.selecionarModeloPorId(id); });
    });
    cartoes->addWidget(b, 1);
  }
  v->addLayout(cartoes);
  v->addWidget(AppButton::secondary(QStringLiteral("Ver todas as balanças compatíveis"), [self] {
    if (self) self->abrirCatalogo();
  }));

  secao(2, QStringLiteral("Conecte a balança"), QStringLiteral("Escolha como sua balança está conectada ao computador."));
  auto* conexoes = new QHBoxLayout;
  for (const auto& c : kConexoes) {
    const bool sel = tipoConexao_ == QLatin1String(c.codigo);
    auto* b = new QPushButton(QStringLiteral("%1  %2%3\n%4")
                                  .arg(QString::fromUtf8(c.icone), QString::fromUtf8(c.titulo),
                                       sel ? QStringLiteral(" ✓") : QString(), QString::fromUtf8(c.subtitulo)));
    b->setMinimumHeight(58);
    b->setStyleSheet(QStringLiteral("QPushButton{background:%1;border:%2px solid %3;border-radius:10px;color:#0F172A;"
                                    "font-size:12px;text-align:left;padding:8px;}")
                         .arg(sel ? AppColors::primaryLight().name() : QStringLiteral("white"))
                         .arg(sel ? 2 : 1)
                         .arg(sel ? AppColors::primary().name() : QStringLiteral("#E2E8F0")));
    const QString codigo = QString::fromLatin1(c.codigo);
    QObject::connect(b, &QPushButton::clicked, b,
                     [depois, codigo] { depois([codigo](ConfigurarBalancaScreen& t) { t.definirTipoConexao(codigo); }); });
    conexoes->addWidget(b, 1);
  }
  v->addLayout(conexoes);
  auto* portaLinha = new QHBoxLayout;
  portaLinha->addWidget(rotuloCb(QStringLiteral("Porta detectada:"), QStringLiteral("color:#334155;font-weight:600;")));
  AppDropdown::Options po;
  bool presente = false;
  for (const auto& p : portas_) {
    po.items << AppDropdownItem{p.portaNome, p.nomeExibicao(), {}};
    // Notes whether the current port is among the detected ones; |= keeps an earlier hit when
    // later ports differ.
    presente |= p.portaNome == porta_;
  }
  // A stored port whose adapter is unplugged is missing from the detected list. It is put in front
  // under its plain name, so the dropdown can still show the value that would be saved.
  if (!presente && !porta_.isEmpty()) po.items.prepend(AppDropdownItem{porta_, porta_, {}});
  po.value = porta_;
  po.onChanged = [depois](const QVariant& val) {
    const QString p = val.toString();
    depois([p](ConfigurarBalancaScreen& t) { t.definirPorta(p); });
  };
  portaLinha->addWidget(new AppDropdown(po), 1);
  portaLinha->addWidget(AppButton::ghost(QStringLiteral("refresh"), QStringLiteral("Atualizar Portas"), [self] {
    if (!self) return;
    // Only the list is read again; the chosen port stays, even if it has just vanished from the
    // list.
    self->portas_ = BalancaService::listarPortasSeriaisDisponiveis();
    self->construir();
    AppToast::info(self, QStringLiteral("Portas seriais atualizadas com sucesso."));
  }));
  v->addLayout(portaLinha);

  secao(3, QStringLiteral("Teste a pesagem"),
        QStringLiteral("Coloque um produto na balança e verifique se o peso é exibido corretamente."));
  auto* teste = new QHBoxLayout;
  auto* botao = AppButton::primary(testando() ? QStringLiteral("Testando conexão...") : QStringLiteral("Iniciar teste de pesagem"),
                                   [self] {
                                     if (self) self->testarPesagem();
                                   });
  botao->setObjectName(QStringLiteral("botaoTeste"));
  // The button is enabled again by the redraw at the end of a test, both after success and after
  // failure.
  botao->setEnabled(!testando());
  teste->addWidget(botao);
  teste->addWidget(rotuloCb(QStringLiteral("Dica: Use um produto com peso conhecido, como um pacote de 1 kg."),
                          QStringLiteral("font-size:12px;color:#92400E;background:#FEF3C7;border-radius:8px;padding:8px;"),
                          true),
                   1);
  v->addLayout(teste);
  return f;
}

// Shows the outcome side: status, last weight, connection data and reading history. Nothing here
// talks to the scale; it only displays what testarPesagem() and the setters left in the fields.
QWidget* ConfigurarBalancaScreen::colunaDireita() {
  QPointer<ConfigurarBalancaScreen> self(this);
  auto* f = caixaCb();
  auto* v = new QVBoxLayout(f);
  v->setContentsMargins(20, 16, 20, 16);
  v->setSpacing(10);
  auto* cab = new QHBoxLayout;
  cab->addWidget(rotuloCb(QStringLiteral("Status da Balança"), QStringLiteral("font-size:16px;font-weight:700;color:#0F172A;")), 1);
  QString chip, chipCor, chipFundo, texto;
  // Each state sets the label, its two colours and the text together. A new state needs a case
  // here, or its label and text would stay empty.
  switch (estadoTeste_) {
    case EstadoTeste::naoTestada:
      chip = QStringLiteral("Não testada");
      chipCor = QStringLiteral("#475569");
      chipFundo = QStringLiteral("#F1F5F9");
      texto = QStringLiteral("Execute o teste de pesagem para verificar a comunicação.");
      break;
    case EstadoTeste::testando:
      chip = QStringLiteral("Testando...");
      chipCor = QStringLiteral("#B45309");
      chipFundo = QStringLiteral("#FEF3C7");
      texto = QStringLiteral("Comunicando com a balança na porta %1...").arg(porta_);
      break;
    case EstadoTeste::conectada:
      chip = QStringLiteral("✓ Conectada");
      chipCor = QStringLiteral("#15803D");
      chipFundo = QStringLiteral("#DCFCE7");
      texto = mensagemTeste_;
      break;
    case EstadoTeste::falhou:
      chip = QStringLiteral("✕ Sem comunicação");
      chipCor = QStringLiteral("#B91C1C");
      chipFundo = QStringLiteral("#FEE2E2");
      texto = mensagemTeste_;
      break;
  }
  auto* chipL = rotuloCb(chip, QStringLiteral("color:%1;background:%2;border-radius:8px;padding:3px 10px;font-weight:600;")
                                 .arg(chipCor, chipFundo));
  chipL->setObjectName(QStringLiteral("chipStatus"));
  cab->addWidget(chipL);
  v->addLayout(cab);
  auto* status = rotuloCb(texto, QStringLiteral("font-size:13px;color:#64748B;"), true);
  status->setObjectName(QStringLiteral("textoStatus"));
  v->addWidget(status);
  // green only for a weight the scale really sent
  auto* pesoBox = pesoTexto_ ? caixaCb(QStringLiteral("#F0FDF4"), QStringLiteral("#BBF7D0"))
                             : caixaCb(QStringLiteral("#F8FAFC"), QStringLiteral("#E2E8F0"));
  auto* ph = new QHBoxLayout(pesoBox);
  auto* pv = new QVBoxLayout;
  pv->addWidget(rotuloCb(QStringLiteral("Peso atual"), QStringLiteral("font-size:12px;color:#166534;")));
  // Without a reading the placeholder "-- kg" is shown in grey, so it cannot be mistaken for a
  // weight of zero.
  auto* peso = rotuloCb(pesoTexto_.value_or(QStringLiteral("-- kg")),
                        QStringLiteral("font-size:32px;font-weight:800;color:%1;")
                            .arg(pesoTexto_ ? QStringLiteral("#14532D") : QStringLiteral("#94A3B8")));
  peso->setObjectName(QStringLiteral("pesoAtual"));
  pv->addWidget(peso);
  ph->addLayout(pv, 1);
  if (estadoTeste_ == EstadoTeste::conectada)
    ph->addWidget(rotuloCb(QStringLiteral("Leitura estável\nPeso recebido diretamente da balança."),
                         QStringLiteral("font-size:11px;color:#15803D;background:#DCFCE7;border-radius:8px;padding:6px;")));
  v->addWidget(pesoBox);
  // connection data
  auto* info = new QHBoxLayout;
  info->addWidget(rotuloCb(QStringLiteral("Informações da conexão"), QStringLiteral("font-weight:700;color:#334155;")), 1);
  info->addWidget(AppButton::ghost(QStringLiteral("edit"), QStringLiteral("Editar"), [self] {
    if (!self) return;
    // Opens or closes the advanced panel, the same flag as the panel's own header uses; the fields
    // are edited there and not in this table.
    self->avancadasAbertas_ = !self->avancadasAbertas_;
    QTimer::singleShot(0, self, [self] {
      if (self) self->construir();
    });
  }));
  v->addLayout(info);
  // Starting values for what cannot be looked up: brand and model fall back to a dash, the
  // protocol to its raw code, which stays visible when the registry does not list it.
  QString fab = QStringLiteral("—"), mod = QStringLiteral("—"), protocolo = protocoloId_;
  for (const auto& x : fabricantes_)
    if (fabricanteId_ && x.id == *fabricanteId_) fab = x.nome;
  for (const auto& m : modelos_)
    if (modeloId_ && m.id == *modeloId_) mod = m.nomeModelo;
  for (const auto& p : BalancaProtocolRegistry::todos())
    if (p.codigo == protocoloId_) protocolo = p.nome;
  const QList<QPair<QString, QString>> linhas{
      {QStringLiteral("Fabricante"), fab},
      {QStringLiteral("Modelo"), mod},
      {QStringLiteral("Porta"), porta_},
      {QStringLiteral("Protocolo"), protocolo},
      {QStringLiteral("Velocidade"), QStringLiteral("%1 bps").arg(baudRate_)},
      {QStringLiteral("Paridade"), paridade_ == QLatin1String("NONE") ? QStringLiteral("Nenhuma") : paridade_},
      {QStringLiteral("Bits de dados"), QString::number(dataBits_)},
      {QStringLiteral("Bits de parada"), QString::number(stopBits_)}};
  auto* grade = new QGridLayout;
  int r = 0;
  // r is raised only when the value is placed, so name and value land in the same row.
  for (const auto& [k, val] : linhas) {
    grade->addWidget(rotuloCb(k, QStringLiteral("font-size:12px;color:#64748B;")), r, 0);
    auto* l = rotuloCb(val, QStringLiteral("font-size:12px;color:#0F172A;font-weight:600;"));
    l->setAlignment(Qt::AlignRight);
    grade->addWidget(l, r++, 1);
  }
  v->addLayout(grade);
  auto* ult = new QHBoxLayout;
  ult->addWidget(rotuloCb(QStringLiteral("Últimas leituras"), QStringLiteral("font-weight:700;color:#334155;")), 1);
  ult->addWidget(AppButton::ghost(QStringLiteral("delete"), QStringLiteral("Limpar"), [self] {
    if (self) QTimer::singleShot(0, self, [self] {
        if (self) self->limparLeituras();
      });
  }));
  v->addLayout(ult);
  if (leituras_.isEmpty()) {
    v->addWidget(rotuloCb(QStringLiteral("Nenhuma leitura registrada ainda."), QStringLiteral("font-size:12px;color:#94A3B8;")));
  } else {
    auto* t = new QGridLayout;
    t->addWidget(rotuloCb(QStringLiteral("Data e Hora"), QStringLiteral("font-size:11px;color:#64748B;")), 0, 0);
    t->addWidget(rotuloCb(QStringLiteral("Peso (kg)"), QStringLiteral("font-size:11px;color:#64748B;")), 0, 1);
    t->addWidget(rotuloCb(QStringLiteral("Situação"), QStringLiteral("font-size:11px;color:#64748B;")), 0, 2);
    t->setColumnStretch(0, 5);
    t->setColumnStretch(1, 3);
    t->setColumnStretch(2, 3);
    // Shows at most five readings, the newest ones because new readings are put in front. The list
    // itself may be longer. Reading 0 goes to grid row 1, since row 0 holds the headings.
    for (int i = 0; i < std::min<qsizetype>(5, leituras_.size()); ++i) {
      t->addWidget(rotuloCb(leituras_[i].dataHora, QStringLiteral("font-size:12px;")), i + 1, 0);
      t->addWidget(rotuloCb(leituras_[i].peso, QStringLiteral("font-size:12px;font-weight:700;")), i + 1, 1);
      t->addWidget(rotuloCb(QStringLiteral("● ") + leituras_[i].situacao, QStringLiteral("font-size:12px;color:#15803D;")),
                   i + 1, 2);
    }
    v->addLayout(t);
  }
  v->addStretch();
  return f;
}

// Panel for the line parameters, closed or open by avancadasAbertas_. Changes made here stay until
// another model is chosen, whose default profile then replaces them.
QWidget* ConfigurarBalancaScreen::avancadas() {
  QPointer<ConfigurarBalancaScreen> self(this);
  auto* f = caixaCb();
  auto* v = new QVBoxLayout(f);
  v->setContentsMargins(20, 12, 20, 12);
  auto* cab = new QPushButton(QStringLiteral("⚙  Configurações avançadas (opcional)   %1\n"
                                             "Parâmetros técnicos de comunicação. Deixe as configurações padrão, a menos "
                                             "que seja necessário.")
                                  .arg(avancadasAbertas_ ? QStringLiteral("▲") : QStringLiteral("▼")));
  cab->setObjectName(QStringLiteral("cabecalhoAvancadas"));
  cab->setStyleSheet(QStringLiteral("QPushButton{text-align:left;border:none;background:transparent;color:#0F172A;"
                                    "font-size:13px;padding:4px;}"));
  QObject::connect(cab, &QPushButton::clicked, cab, [self] {
    if (!self) return;
    self->avancadasAbertas_ = !self->avancadasAbertas_;
    QTimer::singleShot(0, self, [self] {
      if (self) self->construir();
    });
  });
  v->addWidget(cab);
  // Closed, the box consists of its header alone and the dropdowns are not created.
  if (!avancadasAbertas_) return f;
  // Builds one dropdown for a line parameter. muda writes the chosen value to its field; the
  // redraw is done here, so the callers below only need to assign.
  auto escolha = [self](const QString& rotulo, const QVariant& atual, QList<AppDropdownItem> itens,
                        std::function<void(ConfigurarBalancaScreen&, const QVariant&)> muda) {
    bool presente = false;
    for (const auto& i : itens) presente |= i.value == atual;
    // A value from a profile or a stored configuration may not be among the options. It is then
    // offered first as plain text: 38400 appears as "38400" above "2400 bps", and the current
    // setting remains visible.
    if (!presente) itens.prepend(AppDropdownItem{atual, atual.toString(), {}});
    AppDropdown::Options o;
    o.label = rotulo;
    o.items = itens;
    o.value = atual;
    o.onChanged = [self, muda](const QVariant& val) {
      // An invalid value, as from a cleared selection, is ignored, because converting it would
      // turn a baud rate into 0. The change is delayed until the dropdown has finished its signal,
      // since the redraw removes it.
      if (self && val.isValid()) QTimer::singleShot(0, self, [self, muda, val] {
          if (!self) return;
          muda(*self, val);
          self->construir();
        });
    };
    return new AppDropdown(o);
  };
  auto* g = new QGridLayout;
  g->addWidget(escolha(QStringLiteral("Baud Rate (bps)"), baudRate_,
                       {{2400, QStringLiteral("2400 bps"), {}},
                        {4800, QStringLiteral("4800 bps"), {}},
                        {9600, QStringLiteral("9600 bps (Recomendado)"), {}},
                        {19200, QStringLiteral("19200 bps"), {}},
                        {115200, QStringLiteral("115200 bps"), {}}},
                       [](ConfigurarBalancaScreen& t, const QVariant& x) { t.baudRate_ = x.toInt(); }),
               0, 0);
  g->addWidget(escolha(QStringLiteral("Data Bits"), dataBits_,
                       {{8, QStringLiteral("8 bits (Padrão)"), {}}, {7, QStringLiteral("7 bits"), {}}},
                       [](ConfigurarBalancaScreen& t, const QVariant& x) { t.dataBits_ = x.toInt(); }),
               0, 1);
  g->addWidget(escolha(QStringLiteral("Paridade"), paridade_,
                       {{QStringLiteral("NONE"), QStringLiteral("Nenhuma (None)"), {}},
                        {QStringLiteral("EVEN"), QStringLiteral("Par (Even)"), {}},
                        {QStringLiteral("ODD"), QStringLiteral("Ímpar (Odd)"), {}}},
                       [](ConfigurarBalancaScreen& t, const QVariant& x) { t.paridade_ = x.toString(); }),
               1, 0);
  g->addWidget(escolha(QStringLiteral("Stop Bits"), stopBits_,
                       {{1, QStringLiteral("1 bit (Padrão)"), {}}, {2, QStringLiteral("2 bits"), {}}},
                       [](ConfigurarBalancaScreen& t, const QVariant& x) { t.stopBits_ = x.toInt(); }),
               1, 1);
  v->addLayout(g);
  return f;
}

QWidget* ConfigurarBalancaScreen::rodape() {
  QPointer<ConfigurarBalancaScreen> self(this);
  auto* w = new QWidget;
  w->setObjectName(QStringLiteral("rodapeBalanca"));
  w->setAttribute(Qt::WA_StyledBackground);
  w->setStyleSheet(QStringLiteral("QWidget#rodapeBalanca{background:white;border-top:1px solid #E2E8F0;}"));
  auto* h = new QHBoxLayout(w);
  h->setContentsMargins(20, 10, 20, 10);
  auto* aviso = rotuloCb(QStringLiteral("ⓘ Esta configuração será salva e vinculada especificamente ao terminal \"%1\".")
                           .arg(computador_.nome),
                       QStringLiteral("font-size:12px;color:#64748B;"));
  aviso->setMinimumWidth(0);
  // The notice contains the terminal name and may be long. Ignoring its preferred width lets it be
  // cut off instead of pushing the buttons out or forcing a wider page.
  aviso->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  h->addWidget(aviso, 1);
  // Leaves without saving. The choices live only in this screen's fields, so the stored
  // configuration stays as it was.
  h->addWidget(AppButton::secondary(QStringLiteral("Cancelar"), [self] {
    if (self) self->fechar();
  }));
  // The local variable hides the method of the same name, which is why the lambda calls it through
  // self. The click runs salvar() directly, and its redraw replaces this very button, which works
  // because limparCb() delays the deletion.
  auto* salvar = AppButton::primary(salvando_ ? QStringLiteral("Salvando...") : QStringLiteral("✓ Salvar Configuração"), [self] {
    if (self) self->salvar();
  });
  salvar->setObjectName(QStringLiteral("botaoSalvar"));
  // Together with the check at the start of salvar() this stops a second save while one is under
  // way.
  salvar->setEnabled(!salvando_);
  h->addWidget(salvar);
  return w;
}
