/*
 * Builds the settings tab for the automatic DF-e query and lists how this terminal is identified.
 * The constructor creates the widgets empty or with placeholders, connects the change signals and
 * then fills everything once through atualizarDfe() and atualizarIdentificacao(). The same two
 * methods run again whenever the settings, the DF-e service or the sync service report a change.
 * An edit by the user goes to salvar(), which writes to the ConfiguracaoProvider and redraws from
 * it, so the provider and not the widget decides what is shown.
 */
#include "screens/configuracoes/sincronizacao/sincronizacao_configuracoes_tab.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "core/constants/app_colors.h"
#include "core/icons/material_icons.h"
#include "core/utils/run_in_background.h"
#include "core/widgets/app_toast.h"
#include "providers/configuracao_provider.h"
#include "screens/configuracoes/sincronizacao/sincronizacao_diagnostico_dialog.h"
#include "screens/configuracoes/sincronizacao/sincronizacao_kit.h"
#include "services/fiscal/dfe_manifesto_background_service.h"
#include "services/sync_service/sync_service.h"
#include "widgets/button/app_button.h"
#include "widgets/form/app_choice_fields.h"

namespace {

// salvar() writes under these keys, while atualizarDfe() reads through dfeManifestoSyncAtivo() and
// dfeManifestoSyncIntervalo(); the keys have to stay in step with what those getters read.
const QString kChaveDfeAtivo = QStringLiteral("dfe_manifesto_sync_ativo");
const QString kChaveDfeIntervalo = QStringLiteral("dfe_manifesto_sync_intervalo");

// estilo is appended to a sheet without a selector, so it must be plain declarations such as
// "color:#64748B;". The label has no parent until a layout that belongs to a widget takes it.
QLabel* rotuloAbaCfg(const QString& texto, const QString& estilo = {}) {
  auto* l = new QLabel(texto);
  l->setWordWrap(true);
  l->setStyleSheet(QStringLiteral("background:transparent;") + estilo);
  return l;
}

// The icon is a character of the icon font, so atualizarDfe() can change it later by setting
// another glyph and colour; the font and its size stay as set here.
QLabel* iconeAbaCfg(const QString& nome, int tamanho, const QColor& cor) {
  auto* l = new QLabel(MaterialIcons::glyph(nome));
  l->setFont(MaterialIcons::font(tamanho));
  l->setStyleSheet(QStringLiteral("background:transparent;color:%1;").arg(cor.name()));
  return l;
}

// The default branch stands for 1440, the one offered value without a case. A new entry in
// intervalosOferecidos() needs its own case here, or it would be labelled as 24 hours.
QString textoIntervaloDfe(int minutos) {
  switch (minutos) {
    case 60:
      return QStringLiteral("60 minutos (1 hora — Padrão Recomendado SEFAZ)");
    case 120:
      return QStringLiteral("120 minutos (2 horas)");
    case 240:
      return QStringLiteral("240 minutos (4 horas)");
    case 360:
      return QStringLiteral("360 minutos (6 horas)");
    case 720:
      return QStringLiteral("720 minutos (12 horas)");
    default:
      return QStringLiteral("1.440 minutos (24 horas — 1 vez ao dia)");
  }
}

// Tells only whether a token is present, so its value does not appear on the screen.
QString textoTokenConfigurado(const QString& token) {
  return token.isEmpty() ? QStringLiteral("Não configurado") : QStringLiteral("Configurado");
}

}  // namespace

// Minutes, in the order the dropdown lists them. atualizarDfe() also uses the list to decide
// whether a stored interval can be shown, so both follow a change made here.
const QList<int>& SincronizacaoConfiguracoesTab::intervalosOferecidos() {
  static const QList<int> valores = {60, 120, 240, 360, 720, 1440};
  return valores;
}

SincronizacaoConfiguracoesTab::SincronizacaoConfiguracoesTab(Dependencias deps, QWidget* parent)
    : QWidget(parent), deps_(std::move(deps)) {
  // The two services fall back to the process-wide ones and are used without a null check from
  // here on. configuracoes has no such fallback: without it the tab shows the query as off with 60
  // minutes, and salvar() stores nothing.
  if (!deps_.sync) deps_.sync = &SyncService::instance();
  if (!deps_.dfe) deps_.dfe = &DfeManifestoBackgroundService::instance();
  setObjectName(QStringLiteral("sincronizacaoConfiguracoesTab"));

  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(16, 16, 16, 16);
  col->setSpacing(14);
  // secaoDfe() and identificacao() create the labels and the layout that the two update methods
  // write to, so both must run before the first update and before the signals are connected.
  col->addWidget(secaoDfe());

  auto* divisor = new QFrame;
  divisor->setFrameShape(QFrame::HLine);
  divisor->setStyleSheet(QStringLiteral("color:#E2E8F0;"));
  col->addWidget(divisor);
  col->addWidget(rotuloAbaCfg(QStringLiteral("Parâmetros de Identificação e Segurança"),
                              QStringLiteral("font-size:15px;font-weight:700;color:#0F172A;")));
  col->addWidget(identificacao());

  auto* diagnostico = AppButton::secondary(QStringLiteral("Executar Diagnóstico Completo de Integridade"), [this] {
    // A diagnosis passed in through the dependencies takes the place of the standard one; the
    // choice is made at each click.
    if (deps_.rodarDiagnostico)
      deps_.rodarDiagnostico();
    else
      SincronizacaoDiagnostico::_rodarDiagnosticoCompleto(this);
  });
  diagnostico->setObjectName(QStringLiteral("botaoDiagnosticoIntegridade"));
  diagnostico->setIconName(QStringLiteral("health_and_safety"));
  auto* linhaBotao = new QHBoxLayout;
  linhaBotao->addWidget(diagnostico);
  linhaBotao->addStretch(1);
  col->addLayout(linhaBotao);
  col->addStretch(1);

  if (deps_.configuracoes)
    connect(deps_.configuracoes.data(), &ConfiguracaoProvider::changed, this,
            &SincronizacaoConfiguracoesTab::atualizarDfe);
  // With this as the receiver, Qt drops the connections when the tab is destroyed, so the
  // longer-lived services do not call into a deleted tab.
  connect(deps_.dfe, &DfeManifestoBackgroundService::changed, this, &SincronizacaoConfiguracoesTab::atualizarDfe);
  connect(deps_.sync, &SyncService::changed, this, &SincronizacaoConfiguracoesTab::atualizarIdentificacao);
  // The signals report later changes only, so the current state has to be fetched once here.
  atualizarDfe();
  atualizarIdentificacao();
}

SincronizacaoConfiguracoesTab::~SincronizacaoConfiguracoesTab() = default;

QWidget* SincronizacaoConfiguracoesTab::secaoDfe() {
  auto* card = new QFrame;
  card->setObjectName(QStringLiteral("cartaoDfe"));
  // The selector names the object because QLabel derives from QFrame: a bare QFrame rule would
  // also draw the border and white background around the labels inside the card.
  card->setStyleSheet(
      QStringLiteral("QFrame#cartaoDfe{background:white;border:1px solid #E2E8F0;border-radius:12px;}"));
  auto* col = new QVBoxLayout(card);
  col->setContentsMargins(18, 16, 18, 16);
  col->setSpacing(12);

  auto* cabecalho = new QHBoxLayout;
  cabecalho->setSpacing(12);
  cabecalho->addWidget(iconeAbaCfg(QStringLiteral("cloud_sync"), 26, AppColors::primary()), 0, Qt::AlignTop);
  auto* textos = new QVBoxLayout;
  textos->setSpacing(2);
  textos->addWidget(rotuloAbaCfg(QStringLiteral("Sincronização Automática do Manifesto DF-e (SEFAZ Nacional)"),
                                 QStringLiteral("font-size:15px;font-weight:700;color:#0F172A;")));
  textos->addWidget(rotuloAbaCfg(
      QStringLiteral("Consulta notas fiscais emitidas contra o CNPJ da empresa diretamente no WebService da "
                     "SEFAZ."),
      QStringLiteral("color:#64748B;")));
  cabecalho->addLayout(textos, 1);
  col->addLayout(cabecalho);

  // switch row
  auto* linhaSwitch = new QHBoxLayout;
  auto* textosSwitch = new QVBoxLayout;
  textosSwitch->setSpacing(2);
  textosSwitch->addWidget(rotuloAbaCfg(QStringLiteral("Ativar consulta automática em segundo plano"),
                                       QStringLiteral("font-weight:600;color:#0F172A;")));
  textosSwitch->addWidget(rotuloAbaCfg(QStringLiteral("Quando ativado, o sistema consulta a SEFAZ periodicamente para "
                                                      "baixar automaticamente novas NF-e."),
                                       QStringLiteral("color:#64748B;font-size:12px;")));
  linhaSwitch->addLayout(textosSwitch, 1);
  // The false is a placeholder until atualizarDfe() sets the stored state. A toggle is saved as
  // the text "true" or "false".
  switch_ = new AppSwitch(
      false, [this](bool ligado) { salvar(kChaveDfeAtivo, ligado ? QStringLiteral("true") : QStringLiteral("false")); },
      {}, QStringLiteral("Ativo"), QStringLiteral("Inativo"));
  switch_->setObjectName(QStringLiteral("switchDfe"));
  linhaSwitch->addWidget(switch_, 0, Qt::AlignVCenter);
  col->addLayout(linhaSwitch);

  // interval
  auto* linhaIntervalo = new QHBoxLayout;
  auto* textosIntervalo = new QVBoxLayout;
  textosIntervalo->setSpacing(2);
  textosIntervalo->addWidget(
      rotuloAbaCfg(QStringLiteral("Intervalo entre consultas:"), QStringLiteral("font-weight:600;color:#0F172A;")));
  textosIntervalo->addWidget(
      rotuloAbaCfg(QStringLiteral("Mínimo de 60 min pela SEFAZ"), QStringLiteral("color:#64748B;font-size:12px;")));
  linhaIntervalo->addLayout(textosIntervalo, 1);
  AppDropdown::Options opcoes;
  // Each item carries the minutes as its data and the text as its label, which is why the combo's
  // current data can be compared with a number in atualizarDfe().
  for (int minutos : intervalosOferecidos()) opcoes.items.append({minutos, textoIntervaloDfe(minutos), {}});
  opcoes.value = 60;
  // The setting is kept as decimal text: choosing the 2-hour entry saves "120".
  opcoes.onChanged = [this](const QVariant& v) { salvar(kChaveDfeIntervalo, QString::number(v.toInt())); };
  intervalo_ = new AppDropdown(opcoes);
  intervalo_->setObjectName(QStringLiteral("intervaloDfe"));
  intervalo_->setMinimumWidth(340);
  linhaIntervalo->addWidget(intervalo_, 0, Qt::AlignVCenter);
  col->addLayout(linhaIntervalo);

  // live status
  auto* caixa = new QFrame;
  caixa->setObjectName(QStringLiteral("statusDfe"));
  caixa->setStyleSheet(
      QStringLiteral("QFrame#statusDfe{background:#F8FAFC;border:1px solid #E2E8F0;border-radius:10px;}"));
  auto* colStatus = new QVBoxLayout(caixa);
  colStatus->setContentsMargins(14, 10, 14, 10);
  colStatus->setSpacing(4);
  auto* linhaTitulo = new QHBoxLayout;
  linhaTitulo->setSpacing(8);
  // The icon, the title, the button and the two lines below are kept as members because
  // atualizarDfe() rewrites them; what is set here is visible only until its first run.
  iconeStatus_ = iconeAbaCfg(QStringLiteral("pause_circle"), 20, QColor(AppColors::kTextSecondary));
  tituloStatus_ = rotuloAbaCfg({}, QStringLiteral("font-weight:700;"));
  tituloStatus_->setObjectName(QStringLiteral("tituloStatusDfe"));
  consultar_ =
      AppButton::ghost(QStringLiteral("refresh"), QStringLiteral("Consultar Agora"), [this] { consultarAgora(); });
  consultar_->setObjectName(QStringLiteral("botaoConsultarAgora"));
  linhaTitulo->addWidget(iconeStatus_);
  linhaTitulo->addWidget(tituloStatus_, 1);
  linhaTitulo->addWidget(consultar_);
  colStatus->addLayout(linhaTitulo);
  linhaTempos_ = rotuloAbaCfg({}, QStringLiteral("color:#475569;font-size:12px;"));
  linhaTempos_->setObjectName(QStringLiteral("linhaTemposDfe"));
  linhaSituacao_ = rotuloAbaCfg({}, QStringLiteral("color:#475569;font-size:12px;"));
  linhaSituacao_->setObjectName(QStringLiteral("linhaSituacaoDfe"));
  // The status text comes from the service and is shown character by character; with QLabel's
  // automatic detection, text that looks like markup would be rendered as rich text.
  linhaSituacao_->setTextFormat(Qt::PlainText);
  colStatus->addWidget(linhaTempos_);
  colStatus->addWidget(linhaSituacao_);
  col->addWidget(caixa);

  // the tax authority's rule
  auto* regra = new QFrame;
  regra->setObjectName(QStringLiteral("regraSefaz"));
  regra->setStyleSheet(
      QStringLiteral("QFrame#regraSefaz{background:#FFFBEB;border:1px solid #FCD34D;border-radius:10px;}"));
  auto* linhaRegra = new QHBoxLayout(regra);
  linhaRegra->setContentsMargins(14, 10, 14, 10);
  linhaRegra->setSpacing(10);
  linhaRegra->addWidget(iconeAbaCfg(QStringLiteral("warning_amber"), 20, QColor(AppColors::kWarning)), 0, Qt::AlignTop);
  auto* textosRegra = new QVBoxLayout;
  textosRegra->setSpacing(4);
  textosRegra->addWidget(rotuloAbaCfg(QStringLiteral("Regra da SEFAZ contra Consumo Indevido (cStat 656) e Não-Fiscal"),
                                      QStringLiteral("font-weight:700;color:#92400E;")));
  textosRegra->addWidget(rotuloAbaCfg(
      QStringLiteral("• Intervalo Mínimo: A SEFAZ exige ao menos 60 minutos entre consultas quando a base já está "
                     "atualizada (cStat 137). Consultas frequentes bloqueiam o CNPJ temporariamente.\n• Não-Fiscal / "
                     "MEI sem certificado: Se a empresa estiver configurada em modo Não-Fiscal (Regime: Nenhum) ou "
                     "sem certificado A1 válido, a sincronização em segundo plano permanece desativada para proteger "
                     "a estabilidade do sistema."),
      QStringLiteral("color:#92400E;font-size:12px;")));
  linhaRegra->addLayout(textosRegra, 1);
  col->addWidget(regra);
  return card;
}

// Returns an empty container on purpose: the rows depend on SyncService and are put into
// linhasLayout_ by atualizarIdentificacao().
QWidget* SincronizacaoConfiguracoesTab::identificacao() {
  linhasIdentificacao_ = new QWidget;
  linhasIdentificacao_->setObjectName(QStringLiteral("identificacaoTerminal"));
  linhasLayout_ = new QVBoxLayout(linhasIdentificacao_);
  linhasLayout_->setContentsMargins(0, 0, 0, 0);
  linhasLayout_->setSpacing(2);
  return linhasIdentificacao_;
}

// Redraws the whole DF-e card from the provider and the service, keeping no state in between, so
// it can be called at any time after construction and as often as needed.
void SincronizacaoConfiguracoesTab::atualizarDfe() {
  ConfiguracaoProvider* config = deps_.configuracoes.data();
  const bool ligado = config && config->dfeManifestoSyncAtivo();
  const int guardado = config ? config->dfeManifestoSyncIntervalo() : 60;
  switch_->setValue(ligado);
  // a stored value outside the list shows the default; the setting itself stays
  const int mostrado = intervalosOferecidos().contains(guardado) ? guardado : 60;
  // The dropdown is set only when its value differs, so the frequent refreshes leave an unchanged
  // selection alone.
  if (intervalo_->combo()->currentData().toInt() != mostrado) intervalo_->setValue(mostrado);
  intervalo_->combo()->setEnabled(ligado);

  const DfeManifestoBackgroundService& dfe = *deps_.dfe;
  QString nomeIcone;
  QColor cor;
  // A running query is tested first because it can also be started by hand while the automatic one
  // is off; the title then reports the query and not "Sincronização Desativada".
  if (dfe.executando()) {
    nomeIcone = QStringLiteral("sync");
    cor = AppColors::primary();
    tituloStatus_->setText(QStringLiteral("Sincronizando agora com a SEFAZ..."));
  } else if (ligado) {
    nomeIcone = QStringLiteral("check_circle");
    cor = QColor(AppColors::kSuccess);
    tituloStatus_->setText(QStringLiteral("Monitoramento em Segundo Plano Ativo"));
  } else {
    nomeIcone = QStringLiteral("pause_circle");
    cor = QColor(AppColors::kTextSecondary);
    tituloStatus_->setText(QStringLiteral("Sincronização Desativada"));
  }
  iconeStatus_->setText(MaterialIcons::glyph(nomeIcone));
  iconeStatus_->setStyleSheet(QStringLiteral("background:transparent;color:%1;").arg(cor.name()));
  tituloStatus_->setStyleSheet(QStringLiteral("background:transparent;font-weight:700;color:%1;").arg(cor.name()));
  // Blocks a second manual start during a query. It does not depend on the switch, so a manual
  // query stays possible with the automatic one off.
  consultar_->setActionEnabled(!dfe.executando());

  const QString ultima = dfe.ultimaTentativa() ? dfe.ultimaTentativa()->toString(QStringLiteral("dd/MM/yyyy HH:mm"))
                                               : QStringLiteral("Ainda não executada");
  QString proxima;
  // A planned time is shown whenever the service has one. Without one, the switch decides the
  // wording: on means the time is still to come, off means no run is planned.
  if (dfe.proximaExecucao())
    proxima = dfe.proximaExecucao()->toString(QStringLiteral("HH:mm:ss"));
  else
    proxima = ligado ? QStringLiteral("Calculando...") : QStringLiteral("Desativado");
  linhaTempos_->setText(QStringLiteral("Última tentativa: ") + ultima + QStringLiteral(" • Próxima execução: ") +
                        proxima);
  linhaSituacao_->setText(QStringLiteral("Situação: ") + dfe.status());
}

void SincronizacaoConfiguracoesTab::atualizarIdentificacao() {
  // Clears the old rows before building new ones, as otherwise each change would append another
  // full set. takeAt() only detaches the item and deleting an item does not delete its widget, so
  // both are deleted; the loop ends when takeAt(0) returns null.
  while (QLayoutItem* item = linhasLayout_->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  const SyncService& s = *deps_.sync;
  const QString device = s.deviceId();
  // The order here is the order on the screen. The device id appears twice, once inside the
  // terminal's name and once on its own; the three tokens pass through textoTokenConfigurado().
  const QList<std::pair<QString, QString>> linhas = {
      {QStringLiteral("Terminal Atual"), QStringLiteral("Terminal Local (") + device + QStringLiteral(")")},
      {QStringLiteral("Terminal Token"), textoTokenConfigurado(s.terminalToken())},
      {QStringLiteral("Empresa Token"), textoTokenConfigurado(s.empresaToken())},
      {QStringLiteral("Filial Token"), textoTokenConfigurado(s.filialToken())},
      {QStringLiteral("Device ID do Terminal"), device},
      {QStringLiteral("Store ID"), s.storeId()},
      {QStringLiteral("Tenant ID"), s.tenantId()},
      {QStringLiteral("Servidor"), QStringLiteral("Balcora na nuvem")},
      {QStringLiteral("Último Cursor de Sincronização"), QString::number(s.ultimoCursor())},
  };
  for (const auto& [rotuloLinha, valor] : linhas)
    linhasLayout_->addWidget(SincronizacaoKit::_buildDetailItem(rotuloLinha, valor));
}

void SincronizacaoConfiguracoesTab::salvar(const QString& chave, const QString& valor) {
  if (!deps_.configuracoes) return;
  try {
    deps_.configuracoes->salvarConfiguracao(chave, valor);
  } catch (...) {
    AppToast::error(this,
                    QStringLiteral("Erro ao salvar configuração: ") + describeException(std::current_exception()));
  }
  // shows what the holder holds, saved or not
  atualizarDfe();
}

void SincronizacaoConfiguracoesTab::consultarAgora() {
  // The answer may arrive after the tab has been closed. The callback therefore holds a QPointer,
  // which turns null when the tab is destroyed, and does not capture this.
  QPointer<SincronizacaoConfiguracoesTab> self(this);
  deps_.dfe->executarCicloSincronizacao([self](std::optional<DfeSyncResultado> r) {
    // An empty result means there is nothing to report, so no message appears. The status lines
    // are not touched here; they follow the service's changed signal.
    if (!self || !r) return;
    if (r->sucesso)
      AppToast::success(self, r->mensagem);
    else
      AppToast::warning(self, r->mensagem);
  });
}
