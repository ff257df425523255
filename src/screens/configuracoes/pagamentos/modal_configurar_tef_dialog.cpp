/*
 * Edits the company's TEF settings together with the terminal row that belongs to them. The
 * members are the source of the form: the constructor puts defaults in valores_, carregarDados
 * lays the stored record over them, and redesenhar builds the whole body from the result. Choices
 * change a member and then redraw, while typing only updates valores_. construirModelo turns the
 * members into one record for the initial status, the test and the save. The test works on a copy
 * of that record in a worker; salvar runs on the calling thread and closes the dialog only if its
 * steps succeed.
 */
#include "screens/configuracoes/pagamentos/modal_configurar_tef_dialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/database/database_helper.h"
#include "core/utils/log.h"
#include "core/utils/run_in_background.h"
#include "core/widgets/app_toast.h"
#include "repositories/empresa_repository.h"
#include "repositories/filial_repository.h"
#include "repositories/pagamento_integracao_repository.h"
#include "repositories/pagamento_terminal_repository.h"
#include "screens/configuracoes/pagamentos/provedor_dialog_kit.h"
#include "services/auth/guarda_de_acesso.h"
#include "services/payments/pagamento_hub_service.h"
#include "services/payments/tef/tef_pagamento_service.h"
#include "services/sync_service/sync_outbox_port.h"
#include "services/terminal/terminal_service.h"
#include "widgets/button/app_button.h"
#include "widgets/form/app_choice_fields.h"
#include "widgets/form/app_text_field.h"

namespace {

// Pairs a key of valores_ with its starting text. nome points to a string literal, so nobody has
// to free it. carregarDados, construirModelo and redesenhar spell the same keys, some of them
// joined from a prefix, so a renamed key has to change in each place.
struct TefCampoPadrao {
  const char* nome;
  QString padrao;
};

// Each solution keeps its own fields; a loaded record fills all of them alike.
const QList<TefCampoPadrao>& tefCampos() {
  // Built once, on the first call, and then shared by reference. adicionais is the one entry that
  // starts empty.
  static const QList<TefCampoPadrao> c{
      {"sitefIp", QStringLiteral("127.0.0.1")},
      {"sitefEmpresa", QStringLiteral("00000000")},
      {"sitefTerminal", QStringLiteral("SE000001")},
      {"adicionais", QString()},
      {"paygoReq", QStringLiteral("C:\\PAYGO\\REQ")},
      {"paygoResp", QStringLiteral("C:\\PAYGO\\RESP")},
      {"paygoTerminal", QStringLiteral("CAIXA-01")},
      {"linxReq", QStringLiteral("C:\\DTEF\\REQ")},
      {"linxResp", QStringLiteral("C:\\DTEF\\RESP")},
      {"linxTerminal", QStringLiteral("CAIXA-LINX-01")},
      {"expressReq", QStringLiteral("C:\\TEF_EXPRESS\\REQ")},
      {"expressResp", QStringLiteral("C:\\TEF_EXPRESS\\RESP")},
      {"expressTerminal", QStringLiteral("CAIXA-EXPRESS-01")},
  };
  return c;
}

// The switch has no default, so a compiler with enum warnings can point at a status that was added
// without a text. The return after it gives an empty string for a value outside the cases.
QString tefDescricao(TefIntegrationStatus s) {
  switch (s) {
    case TefIntegrationStatus::desabilitado:
      return QStringLiteral("O módulo TEF está desligado para este ponto de venda.");
    case TefIntegrationStatus::configIncompleta:
      return QStringLiteral("Existem parâmetros essenciais não preenchidos (IP, diretórios ou terminais).");
    case TefIntegrationStatus::aguardandoInstalacao:
      return QStringLiteral(
          "O software gerenciador (Client SiTef, PayGo, Linx D-TEF ou TEF Express) não está instalado ou "
          "ativo no Windows.");
    case TefIntegrationStatus::aguardandoCredenciamento:
      return QStringLiteral("O estabelecimento ou terminal ainda não foi credenciado pela adquirente/fornecedor.");
    case TefIntegrationStatus::componenteLocalizado:
      return QStringLiteral("A DLL ou pastas do TEF foram encontradas, mas a comunicação ainda não foi testada.");
    case TefIntegrationStatus::comunicacaoValidada:
      return QStringLiteral("O Balcora enviou requisições de teste e recebeu resposta positiva do gerenciador TEF.");
    case TefIntegrationStatus::aguardandoHomologacao:
      return QStringLiteral("O sistema está conectado em ambiente de testes/homologação.");
    case TefIntegrationStatus::prontoParaTransacoes:
      return QStringLiteral("Integração ativa, configurada e validada para transacionar em produção.");
    case TefIntegrationStatus::erroComunicacao:
      return QStringLiteral("Falha ao comunicar com o gerenciador TEF ou tempo limite excedido.");
  }
  return {};
}

// Groups the statuses by colour for the situation line. The default takes those not named, such as
// configIncompleta and aguardandoInstalacao, so a new status gets the same orange until it has its
// own case.
QString tefCor(TefIntegrationStatus s) {
  switch (s) {
    case TefIntegrationStatus::desabilitado:
      return QStringLiteral("#616161");
    case TefIntegrationStatus::componenteLocalizado:
      return QStringLiteral("#1565c0");
    case TefIntegrationStatus::comunicacaoValidada:
    case TefIntegrationStatus::prontoParaTransacoes:
      return QStringLiteral("#2e7d32");
    case TefIntegrationStatus::erroComunicacao:
      return QStringLiteral("#c62828");
    default:
      return QStringLiteral("#ef6c00");
  }
}

}  // namespace

// The dialog lives on the heap because WA_DeleteOnClose makes Qt delete it after close(). The
// returned pointer is for use while it is open.
ModalConfigurarTefDialog* ModalConfigurarTefDialog::show(QWidget* contexto, Opcoes opcoes) {
  auto* d = new ModalConfigurarTefDialog(contexto, std::move(opcoes));
  d->setAttribute(Qt::WA_DeleteOnClose);
  d->openOver();
  return d;
}

ModalConfigurarTefDialog::~ModalConfigurarTefDialog() = default;

// contexto may be null; the dialog then has no parent window, and salvar shows its success toast
// on the dialog itself.
ModalConfigurarTefDialog::ModalConfigurarTefDialog(QWidget* contexto, Opcoes opcoes)
    : AppOverlayDialog(contexto ? contexto->window() : nullptr, 0.5, true), op_(std::move(opcoes)) {
  setObjectName(QStringLiteral("configurarTefDialog"));
  setCardMaxWidth(720);
  raiz_ = new QVBoxLayout(card());
  raiz_->setContentsMargins(24, 18, 24, 16);
  // The defaults have to go in before carregarDados, which overwrites them only from a stored
  // record. The other way round, every loaded value would be lost; with no record these are the
  // texts the user sees.
  for (const TefCampoPadrao& c : tefCampos()) valores_.insert(QLatin1String(c.nome), c.padrao);
  carregarDados();
  redesenhar();
}

// A database given in the options wins over the process-wide one, so every repository opened by
// this dialog works on the same source.
std::shared_ptr<Database> ModalConfigurarTefDialog::db() const {
  return op_.database ? op_.database : DatabaseHelper::instance().database();
}

// Gives an empty string when there is no main company. carregarDados reads that as "no filter" for
// the list of computers.
QString ModalConfigurarTefDialog::empresaId() const {
  if (const auto emp = EmpresaRepository(db()).getEmpresaPrincipal()) return emp->id;
  return {};
}

// Runs once, from the constructor, ahead of the first redraw. An exception is only logged, so the
// dialog still opens with whatever had been loaded up to that point; status_ then has no value and
// redesenhar shows it as desabilitado.
void ModalConfigurarTefDialog::carregarDados() {
  try {
    if (op_.atual) {
      const PagamentoIntegracaoModel& a = *op_.atual;
      habilitado_ = a.ativo;
      ambiente_ = a.ambiente;
      solucao_ = a.tefSolucao;
      valores_[QStringLiteral("sitefIp")] = a.tefIpServidor;
      valores_[QStringLiteral("sitefEmpresa")] = a.tefCodigoEmpresa;
      // The record holds one terminal number and one pair of folders, whatever the solution, so
      // each solution's fields get the same text. A stored terminal CAIXA-07 therefore appears
      // under SiTef, PayGo, Linx and Express alike when the user switches between them.
      for (const char* n : {"sitefTerminal", "paygoTerminal", "linxTerminal", "expressTerminal"})
        valores_[QLatin1String(n)] = a.tefNumeroTerminal;
      for (const char* n : {"paygoReq", "linxReq", "expressReq"}) valores_[QLatin1String(n)] = a.tefCaminhoRequisicao;
      for (const char* n : {"paygoResp", "linxResp", "expressResp"}) valores_[QLatin1String(n)] = a.tefCaminhoResposta;
      // When the record has no additional parameters, the default from the constructor stays.
      if (a.tefParametrosAdicionais) valores_[QStringLiteral("adicionais")] = *a.tefParametrosAdicionais;
      tipoComunicacao_ = a.tefTipoComunicacao;
      debito_ = a.suportaForma(QStringLiteral("DEBITO"));
      creditoVista_ = a.suportaForma(QStringLiteral("CREDITO_VISTA"));
      creditoParcelado_ = a.suportaForma(QStringLiteral("CREDITO_PARCELADO"));
      pix_ = a.suportaForma(QStringLiteral("PIX"));
      // One flag stands for both names, and construirModelo writes both, so a record with just one
      // of them comes out with VOUCHER and ALIMENTACAO.
      voucher_ = a.suportaForma(QStringLiteral("VOUCHER")) || a.suportaForma(QStringLiteral("ALIMENTACAO"));
    }
    const QString empresa = empresaId();
    // With an empty company id every computer is listed; otherwise only those whose empresaId
    // matches.
    computadores_.clear();
    for (const ComputadorModel& c : FilialRepository(db()).listarTodosComputadores())
      if (empresa.isEmpty() || c.empresaId == empresa) computadores_ << c;
    // the computer the stored TEF terminal serves, else this installation's
    const PagamentoIntegracaoModel m = construirModelo(empresa);
    // Compares against the number in the model built from the fields just loaded, so it must come
    // after them. Rows without a computer are skipped, and the loop does not stop at the first
    // hit: if several rows match, the last one decides.
    for (const PagamentoTerminalModel& t : PagamentoTerminalRepository(db()).getAll(false, empresa))
      if (t.provider == PaymentProviderType::TEF && t.terminalIdExterno == m.tefNumeroTerminal && t.caixaPadraoId)
        computador_ = t.caixaPadraoId;
    // Falls back to this installation's computer only if it is in the filtered list, so the
    // dropdown gets an id it can show. If there is no match, computador_ stays empty and the
    // dropdown shows "Nenhum computador".
    if (!computador_) {
      if (const auto atual = TerminalService::instance().computadorAtual())
        for (const ComputadorModel& c : computadores_)
          if (c.id == atual->id) computador_ = c.id;
    }
    status_ = TefPagamentoService::instance().obterStatusInicial(m);
  } catch (const std::exception& ex) {
    Log::warn(QStringLiteral("[ModalConfigurarTef] Erro ao carregar dados: %1").arg(QString::fromUtf8(ex.what())));
  }
}

// valores_ keeps the text exactly as typed, and the trimming happens here on reading, so a redraw
// does not change what the user sees. An unknown key gives an empty string.
QString ModalConfigurarTefDialog::texto(const QString& nome) const { return valores_.value(nome).trimmed(); }

// Builds the record from the members alone, without asking a widget, so it also works in
// carregarDados before any field exists. It does not copy the stored record: apart from the id,
// everything comes from the form or from the model's constructor. A stored value that must survive
// a save needs a member here.
PagamentoIntegracaoModel ModalConfigurarTefDialog::construirModelo(const QString& empresa) const {
  QStringList formas;
  if (debito_) formas << QStringLiteral("DEBITO");
  if (creditoVista_) formas << QStringLiteral("CREDITO_VISTA");
  if (creditoParcelado_) formas << QStringLiteral("CREDITO_PARCELADO");
  if (pix_) formas << QStringLiteral("PIX");
  if (voucher_) formas << QStringLiteral("VOUCHER") << QStringLiteral("ALIMENTACAO");
  // Starting values for what the chosen solution does not supply. SITEF has no folder fields, so
  // req and resp keep these paths; a solution that matches no prefix keeps all three.
  QString terminal = QStringLiteral("SE000001");
  QString req = QStringLiteral("C:\\PAYGO\\REQ");
  QString resp = QStringLiteral("C:\\PAYGO\\RESP");
  if (solucao_ == QLatin1String("SITEF")) {
    terminal = texto(QStringLiteral("sitefTerminal"));
  } else {
    // Picks the key prefix for the solutions that exchange files. For LINX the prefix is linx, so
    // the values come from linxTerminal, linxReq and linxResp; what was typed for the other
    // solutions stays in valores_ but does not enter the record.
    const char* prefixo = solucao_ == QLatin1String("PAYGO")         ? "paygo"
                          : solucao_ == QLatin1String("LINX")        ? "linx"
                          : solucao_ == QLatin1String("TEF_EXPRESS") ? "express"
                                                                     : nullptr;
    if (prefixo) {
      const QString p = QLatin1String(prefixo);
      terminal = texto(p + QStringLiteral("Terminal"));
      req = texto(p + QStringLiteral("Req"));
      resp = texto(p + QStringLiteral("Resp"));
    }
  }
  // Guards against a cleared field. The terminal number is also the key by which carregarDados and
  // salvar find the terminal row, so it must not be empty. The folders have no such fallback and
  // may be blank.
  if (terminal.isEmpty()) terminal = QStringLiteral("SE000001");
  PagamentoIntegracaoModel m(empresa, PaymentProviderType::TEF);
  // Keeps the identity of the stored record, so an edit refers to the same one. Without it, the id
  // is the one the constructor gave.
  if (op_.atual) m.id = op_.atual->id;
  m.ativo = habilitado_;
  m.ambiente = ambiente_;
  m.tefSolucao = solucao_;
  m.tefIpServidor = texto(QStringLiteral("sitefIp"));
  m.tefCodigoEmpresa = texto(QStringLiteral("sitefEmpresa"));
  m.tefNumeroTerminal = terminal;
  m.tefCaminhoRequisicao = req;
  m.tefCaminhoResposta = resp;
  m.tefTipoComunicacao = tipoComunicacao_;
  m.tefParametrosAdicionais = texto(QStringLiteral("adicionais"));
  m.formasHabilitadas = formas;
  return m;
}

// The last result belongs to the solution that was tested, so it is dropped with the change. The
// texts typed for the old solution remain in valores_ and return if the user goes back to it.
void ModalConfigurarTefDialog::escolherSolucao(const QString& solucao) {
  solucao_ = solucao;
  ultimoTeste_.reset();
  redesenhar();
}

void ModalConfigurarTefDialog::escolherComputador(const std::optional<QString>& id) {
  computador_ = id;
  redesenhar();
}

// Switching off sets the status at once. Switching on leaves status_ as it was, since nothing has
// been checked yet; a finished test gives it a new value.
void ModalConfigurarTefDialog::setHabilitado(bool v) {
  habilitado_ = v;
  if (!v) status_ = TefIntegrationStatus::desabilitado;
  redesenhar();
}

// testando_ blocks a second run while one is going, and the redraw right after it is set disables
// the button and changes its text. Clearing ultimoTeste_ first removes the old result from the
// screen during the new test.
void ModalConfigurarTefDialog::testarConexao() {
  if (testando_) return;
  testando_ = true;
  ultimoTeste_.reset();
  redesenhar();
  // The record is built here, before the worker starts, and captured by value. Edits made while
  // the test runs change valores_ but not the data being tested.
  const PagamentoIntegracaoModel m = construirModelo(empresaId());
  runInBackground<TefDiagnosticResult>(
      this, [m] { return TefPagamentoService::instance().diagnosticarConexao(m); },
      [this](TefDiagnosticResult r, std::exception_ptr erro) {
        // Has to be reset on both paths and before redesenhar, which reads it to enable the button
        // again.
        testando_ = false;
        // An exception brings no usable diagnosis, so r is cleared and filled with the error text
        // for the result panel. status_ is not changed here: the situation line keeps its earlier
        // value, while the panel shows erroComunicacao.
        if (erro) {
          const QString e = describeException(erro);
          r = {};
          r.status = TefIntegrationStatus::erroComunicacao;
          r.solucao = QStringLiteral("TEF");
          r.mensagem = QStringLiteral("Exceção ao testar comunicação: ") + e;
          r.detalhes = {QStringLiteral("Falha: ") + e};
        } else {
          status_ = r.status;
        }
        ultimoTeste_ = r;
        redesenhar();
      });
}

// Saves the record, then its terminal, then reads the terminal back. Any std::exception on the way
// leads to the catch block, which leaves the dialog open with the typed values still in place.
void ModalConfigurarTefDialog::salvar() {
  if (salvando_) return;
  salvando_ = true;
  redesenhar();
  try {
    // The access check stands before the first write, so if it throws, nothing has been stored and
    // its text reaches the user through the error toast. The returned object stays in scope until
    // the try block ends.
    const auto ato = GuardaDeAcesso::exigirGestaoDaEmpresa(QStringLiteral("alterar as configurações de pagamento"));
    const QString empresa = empresaId();
    const PagamentoIntegracaoModel m = construirModelo(empresa);
    // Both repositories get the same outbox: the one from the options if given, otherwise the
    // default one.
    OutboxPort* fila = op_.outbox ? op_.outbox : &SyncOutboxPort::padrao();
    PagamentoIntegracaoRepository(db(), fila).save(m);
    QList<PagamentoTerminalModel> terminais;
    // t is a copy, so the changes go only into the batch. The terminal follows the dialog's
    // switch, and the computer is replaced only if one is selected; with "Nenhum computador" the
    // value from sincronizarTerminais stays.
    for (PagamentoTerminalModel t : TefPagamentoService::instance().sincronizarTerminais(m, empresa)) {
      t.ativo = habilitado_;
      if (computador_) t.caixaPadraoId = computador_;
      terminais << t;
    }
    // one row per terminal number: a second save updates it instead of adding another
    PagamentoTerminalRepository repo(db(), fila);
    repo.upsertBatch(empresa, PaymentProviderType::TEF, terminais);
    // Reads the rows again to confirm that the terminal is there. If terminal SE000001 still
    // points to computer A after the upsert while B is selected, setCaixaPadrao moves it to B;
    // with no computer selected the row is left alone. Finding no row at all becomes an error
    // below instead of a success message.
    bool lido = false;
    for (const PagamentoTerminalModel& t : repo.getAll(false, empresa)) {
      if (t.provider != PaymentProviderType::TEF || t.terminalIdExterno != m.tefNumeroTerminal) continue;
      if (computador_ && t.caixaPadraoId != computador_)
        repo.setCaixaPadrao(t.id, computador_, PaymentProviderType::TEF);
      lido = true;
    }
    if (!lido) throw std::runtime_error("o terminal TEF gravado não foi encontrado");
    // Comes after both writes: a cache dropped earlier could be filled again with the old settings
    // before the new ones are stored. The callback follows, so its receiver is called with the
    // data already saved.
    PagamentoHubService::instance().invalidarCache();
    if (op_.aoSalvar) op_.aoSalvar(m);
  } catch (const std::exception& ex) {
    // Reset before the redraw, which uses it to enable the save button, so the user can correct
    // the form and try again.
    salvando_ = false;
    redesenhar();
    AppToast::error(this, QStringLiteral("Não foi possível salvar as configurações de TEF."),
                    QString::fromUtf8(ex.what()));
    return;
  }
  salvando_ = false;
  // The toast goes on the parent because close() comes next and takes the dialog with it. No
  // redraw is needed on this path.
  AppToast::success(parentWidget() ? parentWidget() : this,
                    QStringLiteral("Configurações de TEF (") + solucao_ + QStringLiteral(") salvas com sucesso!"));
  close();
}

// Throws the old body away and builds a new one from the members, so state kept only in a widget,
// such as focus or scroll position, does not survive. Whatever must outlast a redraw has to be in
// a member before this is called.
void ModalConfigurarTefDialog::redesenhar() {
  namespace K = ProvedorDialogKit;
  // The call can come from the click handler of a button inside this very body. deleteLater keeps
  // that button alive until control is back in the event loop, whereas a plain delete would
  // destroy it in the middle of its own signal. Hiding the body takes it off the screen meanwhile.
  if (corpo_) {
    raiz_->removeWidget(corpo_);
    corpo_->hide();
    corpo_->deleteLater();
  }
  // The pointers refer to fields of the discarded body, so they are dropped before campoTexto
  // registers the new ones.
  campos_.clear();
  corpo_ = new QWidget(card());
  auto* v = new QVBoxLayout(corpo_);
  v->setContentsMargins(0, 0, 0, 0);
  auto* cab = new QHBoxLayout();
  auto* tit = new QVBoxLayout();
  auto* t = K::rotulo(QStringLiteral("Configuração do TEF Multiadquirente"), "dialogTitulo", corpo_, false);
  t->setStyleSheet(QStringLiteral("font-size:16px;font-weight:bold;"));
  tit->addWidget(t);
  tit->addWidget(
      K::rotulo(QStringLiteral("SiTef • PayGo Windows • Linx TEF • TEF Express"), "dialogSubtitulo", corpo_));
  cab->addLayout(tit, 1);
  auto* fechar = AppButton::secondary(
      QStringLiteral("✕"), [this] { close(); }, corpo_);
  fechar->setToolTip(QStringLiteral("Fechar"));
  cab->addWidget(fechar);
  v->addLayout(cab);

  auto* rolagem = new QScrollArea(corpo_);
  rolagem->setWidgetResizable(true);
  rolagem->setFrameShape(QFrame::NoFrame);
  rolagem->setMinimumHeight(320);
  rolagem->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* conteudo = new QWidget(rolagem);
  auto* c = new QVBoxLayout(conteudo);
  c->addWidget(K::titulo(QStringLiteral("SOLUÇÃO TEF UTILIZADA"), conteudo));
  const QList<std::tuple<QString, QString, QString>> solucoes{
      {QStringLiteral("SiTef / CliSiTef"), QStringLiteral("Software Express / Fiserv"), QStringLiteral("SITEF")},
      {QStringLiteral("PayGo Windows"), QStringLiteral("Troca de Arquivos IntPos"), QStringLiteral("PAYGO")},
      {QStringLiteral("Linx TEF"), QStringLiteral("Linx Microvix / D-TEF"), QStringLiteral("LINX")},
      {QStringLiteral("TEF Express"), QStringLiteral("Solução TEF Homologada"), QStringLiteral("TEF_EXPRESS")}};
  QHBoxLayout* linha = nullptr;
  int i = 0;
  for (const auto& [titulo, sub, valor] : solucoes) {
    // Starts a row at every even index, which puts the four solutions in two rows of two.
    if (i++ % 2 == 0) {
      linha = new QHBoxLayout();
      c->addLayout(linha);
    }
    const bool sel = valor == solucao_;
    // valor = valor gives the handler its own copy of the string; the solucoes list is a local and
    // is gone by the time the button is clicked.
    auto* b =
        AppButton::secondary((sel ? QStringLiteral("◉ ") : QStringLiteral("○ ")) + titulo + QStringLiteral("\n") + sub,
                             [this, valor = valor] { escolherSolucao(valor); }, conteudo);
    b->setObjectName(QStringLiteral("tefSolucao_") + valor);
    if (sel) b->setStyleSheet(QStringLiteral("border:2px solid #1565c0;"));
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    linha->addWidget(b, 1);
  }
  auto* banner = K::rotulo(
      QStringLiteral("Adquirentes & Redes Suportadas via TEF Multiadquirente — PINPAD ÚNICO\nAo ativar o TEF "
                     "(SiTef, PayGo, Linx ou Express), qualquer adquirente ou voucher conveniado opera de "
                     "forma centralizada:\nCielo · Rede · Getnet · PagBank · SafraPay · Sicredi · Stone TEF · "
                     "Vero · Alelo · VR · Sodexo / Pluxee · Ticket"),
      "tefBanner", conteudo);
  banner->setStyleSheet(QStringLiteral("background:#f3f6fb;padding:8px;border-radius:6px;"));
  c->addWidget(banner);

  auto* g = new QHBoxLayout();
  AppDropdown::Options pc;
  pc.label = QStringLiteral("Computador / Caixa Vinculado");
  pc.hint = QStringLiteral("Nenhum computador");
  // An invalid QVariant is the value of the "none" entry. onChanged maps it back to nullopt, so
  // that no computer and a computer with an empty id remain different things.
  pc.items << AppDropdownItem{QVariant(), QStringLiteral("Nenhum computador"), {}};
  for (const ComputadorModel& cm : computadores_) pc.items << AppDropdownItem{cm.id, cm.nome, {}};
  pc.value = computador_ ? QVariant(*computador_) : QVariant();
  pc.onChanged = [this](const QVariant& val) {
    const std::optional<QString> id = val.isValid() ? std::optional<QString>(val.toString()) : std::nullopt;
    // Queued, because escolherComputador replaces the whole body, including this dropdown. The
    // dropdown finishes handling its own change first, and the redraw follows from the event loop.
    QMetaObject::invokeMethod(
        this, [this, id] { escolherComputador(id); }, Qt::QueuedConnection);
  };
  auto* dd = new AppDropdown(pc, conteudo);
  dd->setObjectName(QStringLiteral("tefComputador"));
  g->addWidget(dd, 1);
  auto* sw = new AppSwitch(
      habilitado_,
      [this](bool val) {
        // Queued for the same reason as the dropdown: the switch must not be replaced while it is
        // still reporting its change.
        QMetaObject::invokeMethod(
            this, [this, val] { setHabilitado(val); }, Qt::QueuedConnection);
      },
      QStringLiteral("Habilitação no Caixa"), QStringLiteral("Ativo"), QStringLiteral("Desativado"), conteudo);
  sw->setObjectName(QStringLiteral("tefHabilitado"));
  g->addWidget(sw);
  c->addLayout(g);
  const TefIntegrationStatus st = status_.value_or(TefIntegrationStatus::desabilitado);
  auto* chip = K::rotulo(QStringLiteral("Situação Operacional TEF: ") + TefIntegrationStatusTexto::rotulo(st) +
                             QStringLiteral(" — ") + tefDescricao(st),
                         "tefSituacao", conteudo);
  chip->setStyleSheet(QStringLiteral("color:%1;").arg(tefCor(st)));
  c->addWidget(chip);

  // Creates a field tied to one key of valores_. Capturing by reference is fine for this lambda,
  // as it is called only inside this function, but onChanged lives on with the widget and so takes
  // chave by value. It stores the text without redrawing, which would cost the user the cursor on
  // each keystroke.
  auto campoTexto = [&](QLayout* l, const char* nome, const QString& rotulo, const QString& dica) {
    AppTextField::Options o;
    o.label = rotulo;
    o.hint = dica;
    o.initialValue = valores_.value(QLatin1String(nome));
    const QString chave = QLatin1String(nome);
    o.onChanged = [this, chave](const QString& txt) { valores_[chave] = txt; };
    auto* f = new AppTextField(o, conteudo);
    f->setMinimumWidth(120);
    f->setObjectName(QStringLiteral("tefCampo_") + chave);
    campos_.insert(chave, f);
    l->addWidget(f);
    return f;
  };
  QString orientacoes;
  if (solucao_ == QLatin1String("SITEF")) {
    c->addWidget(K::titulo(QStringLiteral("PARÂMETROS CLISITEF (FISERV / SOFTWARE EXPRESS)"), conteudo));
    auto* r = new QHBoxLayout();
    campoTexto(r, "sitefIp", QStringLiteral("IP do Servidor SiTef"), QStringLiteral("127.0.0.1 ou IP na rede"));
    campoTexto(r, "sitefEmpresa", QStringLiteral("Código Empresa"), QStringLiteral("00000000"));
    campoTexto(r, "sitefTerminal", QStringLiteral("Número Terminal"), QStringLiteral("SE000001"));
    r->setStretch(0, 2);
    c->addLayout(r);
    campoTexto(c, "adicionais", QStringLiteral("Parâmetros Adicionais (opcional)"),
               QStringLiteral("Ex: [TipoComunicacaoEx=2]"));
    orientacoes = QStringLiteral(
        "Orientações SiTef / CliSiTef\n• Requer a DLL CliSiTef64I.dll instalada na pasta do sistema ou em "
        "C:\\CliSiTef.\n• Solicite à Fiserv/Software Express o código de empresa e o número do "
        "terminal liberado.\n• O servidor SiTef dedicado ou nuvem deve estar acessível pelo IP "
        "informado.");
  } else {
    const bool paygo = solucao_ == QLatin1String("PAYGO"), linx = solucao_ == QLatin1String("LINX");
    // Any solution other than SITEF, PAYGO and LINX is drawn with the express fields.
    const char* p = paygo ? "paygo" : linx ? "linx" : "express";
    const QString pre = QLatin1String(p);
    c->addWidget(K::titulo(paygo  ? QStringLiteral("PARÂMETROS PAYGO WINDOWS (TROCA DE ARQUIVOS)")
                           : linx ? QStringLiteral("PARÂMETROS LINX TEF (LINX D-TEF / EQUALS)")
                                  : QStringLiteral("PARÂMETROS TEF EXPRESS (SOFTWARE EXPRESS)"),
                           conteudo));
    auto* r = new QHBoxLayout();
    // Named arrays, because campoTexto takes a const char* and the pointer from constData() is
    // valid only while its array lives; that of a temporary would dangle after the statement. With
    // the prefix paygo they hold paygoReq, paygoResp and paygoTerminal.
    const QByteArray req = (pre + QStringLiteral("Req")).toLatin1(), resp = (pre + QStringLiteral("Resp")).toLatin1(),
                     term = (pre + QStringLiteral("Terminal")).toLatin1();
    // The hint is the folder as it stood at this redraw, not a fixed example, so emptying the
    // field does not change the hint until the next one.
    campoTexto(r, req.constData(), QStringLiteral("Diretório de Requisição"), valores_.value(QString::fromLatin1(req)));
    campoTexto(r, resp.constData(), QStringLiteral("Diretório de Resposta"), valores_.value(QString::fromLatin1(resp)));
    c->addLayout(r);
    campoTexto(
        c, term.constData(),
        linx ? QStringLiteral("Terminal / Ponto de Captura Linx") : QStringLiteral("Terminal / Ponto de Captura"),
        paygo  ? QStringLiteral("CAIXA-01")
        : linx ? QStringLiteral("CAIXA-LINX-01")
               : QStringLiteral("CAIXA-EXPRESS-01"));
    orientacoes =
        paygo ? QStringLiteral(
                    "Orientações PayGo Windows\n• Requer o aplicativo \"PayGo Windows / Client\" instalado e em "
                    "execução no computador.\n• O credenciamento é feito diretamente no software da PayGo "
                    "através do instalador oficial.\n• As pastas C:\\PAYGO\\REQ e C:\\PAYGO\\RESP são "
                    "monitoradas em tempo real pelo gerenciador.")
        : linx ? QStringLiteral(
                     "Orientações Linx D-TEF\n• Requer o Client Linx D-TEF instalado e ativo no computador "
                     "Windows.\n• Solicite ao suporte Linx a ativação do D-TEF para o seu estabelecimento e "
                     "a vinculação do terminal.\n• O protocolo utiliza arquivos IntPos.001 em C:\\DTEF\\REQ "
                     "e C:\\DTEF\\RESP.")
               : QStringLiteral(
                     "Orientações TEF Express\n• Requer o Client TEF Express instalado e ativo no computador "
                     "Windows.\n• Solicite à Software Express o credenciamento e o instalador do Client TEF "
                     "Express.\n• Comunicação padrão por troca de arquivos IntPos.001 no diretório "
                     "configurado.");
  }
  auto* ori = K::rotulo(QStringLiteral("ⓘ ") + orientacoes, "tefOrientacoes", conteudo);
  ori->setStyleSheet(QStringLiteral("background:#e3f2fd;padding:8px;border-radius:6px;"));
  c->addWidget(ori);

  c->addWidget(K::titulo(QStringLiteral("FORMAS DE PAGAMENTO HABILITADAS NO TEF"), conteudo));
  auto* chips = new QGridLayout();
  int posicao = 0;
  // Each label goes with the address of its flag, so a single handler serves all the chips. The
  // pointers stay valid after this function because they point into the dialog, not into the list.
  const QList<std::pair<QString, bool*>> formas{{QStringLiteral("Cartão Débito"), &debito_},
                                                {QStringLiteral("Cartão Crédito à Vista"), &creditoVista_},
                                                {QStringLiteral("Cartão Crédito Parcelado"), &creditoParcelado_},
                                                {QStringLiteral("Pix TEF Integrado"), &pix_},
                                                {QStringLiteral("Voucher / Alimentação"), &voucher_}};
  for (const auto& [rot, valor] : formas) {
    // The handler copies the pointer, flips the flag at once and queues the redraw that updates
    // the tick and the border. A test or save started later reads the new value straight from the
    // member.
    auto* b = AppButton::secondary((*valor ? QStringLiteral("✓ ") : QString()) + rot,
                                   [this, valor = valor] {
                                     *valor = !*valor;
                                     QMetaObject::invokeMethod(
                                         this, [this] { redesenhar(); }, Qt::QueuedConnection);
                                   },
                                   conteudo);
    if (*valor) b->setStyleSheet(QStringLiteral("font-weight:bold;border:2px solid #1565c0;"));
    // Three chips per row: positions 0 to 2 fill row 0, while 3 and 4 go to row 1, columns 0 and
    // 1.
    chips->addWidget(b, posicao / 3, posicao % 3);
    ++posicao;
  }
  c->addLayout(chips);

  // Shown only when a result is held, so the panel disappears when a new test starts or another
  // solution is chosen. Colour and mark follow sucesso, while the text in brackets comes from the
  // status of that result, which can differ from the situation line above.
  if (ultimoTeste_) {
    const TefDiagnosticResult& r = *ultimoTeste_;
    QString txt = (r.sucesso ? QStringLiteral("✓ ") : QStringLiteral("✗ ")) + r.mensagem + QStringLiteral("  [") +
                  TefIntegrationStatusTexto::rotulo(r.status) + QStringLiteral("]");
    if (!r.detalhes.isEmpty()) {
      txt += QStringLiteral("\nAuditoria dos Passos Executados:");
      for (const QString& d : r.detalhes) txt += QStringLiteral("\n• ") + d;
    }
    if (r.recomendacao) txt += QStringLiteral("\n💡 Recomendação: ") + *r.recomendacao;
    auto* painel = K::rotulo(txt, "tefResultadoTeste", conteudo);
    painel->setStyleSheet(r.sucesso
                              ? QStringLiteral("background:#e8f5e9;color:#2e7d32;padding:8px;border-radius:6px;")
                              : QStringLiteral("background:#ffebee;color:#c62828;padding:8px;border-radius:6px;"));
    c->addWidget(painel);
  }
  c->addStretch(1);
  // Handed over after the content has its layout and widgets, as QScrollArea expects; from here
  // the scroll area owns conteudo.
  rolagem->setWidget(conteudo);
  v->addWidget(rolagem, 1);

  auto* rodape = new QHBoxLayout();
  // The footer belongs to corpo_ and not to the scroll area, so the buttons stay visible while the
  // content scrolls. Their texts and enabled states are read from testando_ and salvando_ at this
  // moment, so a change of either flag shows only after another redraw.
  auto* testar = AppButton::secondary(
      testando_ ? QStringLiteral("Executando Diagnóstico...") : QStringLiteral("Testar Comunicação TEF"),
      [this] { testarConexao(); }, corpo_);
  testar->setObjectName(QStringLiteral("tefTestar"));
  testar->setEnabled(!testando_);
  rodape->addWidget(testar);
  rodape->addStretch(1);
  rodape->addWidget(AppButton::secondary(
      QStringLiteral("Cancelar"), [this] { close(); }, corpo_));
  auto* botaoSalvar = AppButton::primary(
      salvando_ ? QStringLiteral("Salvando...") : QStringLiteral("Salvar Configurações"), [this] { salvar(); }, corpo_);
  botaoSalvar->setObjectName(QStringLiteral("tefSalvar"));
  botaoSalvar->setEnabled(!salvando_);
  rodape->addWidget(botaoSalvar);
  v->addLayout(rodape);
  // The old body was taken out of raiz_ at the top, so the layout holds one body at a time.
  raiz_->addWidget(corpo_);
}
