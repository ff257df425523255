#include "screens/configuracoes/pagamentos/configuracoes_pagamentos_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include "core/app_exception.h"
#include "core/database/database_helper.h"
#include "core/utils/log.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_toast.h"
#include "repositories/cobranca_integracao_repository.h"
#include "repositories/configuracao_repository.h"
#include "repositories/empresa_repository.h"
#include "repositories/filial_repository.h"
#include "repositories/pagamento_integracao_repository.h"
#include "repositories/pagamento_terminal_repository.h"
#include "screens/configuracoes/pagamentos/modal_configurar_cobranca_online_dialog.h"
#include "services/cobranca/cobranca_hub_service.h"
#include "core/utils/date_formatter.h"
#include "services/payments/pagamento_hub_service.h"
#include "services/payments/pagamento_logger_service.h"
#include "services/payments/tef/tef_pagamento_service.h"
#include "services/terminal/terminal_service.h"
#include "services/sync_service/sync_outbox_port.h"
#include "widgets/button/app_button.h"
#include "widgets/form/app_choice_fields.h"
#include "widgets/page/app_page_header.h"

namespace {

struct OpcaoPagamentos {
  const char* id;
  QString nome;
};

QList<AppDropdownItem> itensPagamentos(const QList<OpcaoPagamentos>& ops) {
  QList<AppDropdownItem> r;
  for (const OpcaoPagamentos& o : ops) r << AppDropdownItem{QVariant(QLatin1String(o.id)), o.nome, {}};
  return r;
}

QString normalizarProvedorPadrao(const QString& v) {
  const QString t = v.trimmed().toUpper();
  return t.isEmpty() ? QStringLiteral("NENHUM") : t;
}

QLabel* rotuloPagamentos(const QString& texto, const char* nomeObjeto, QWidget* pai, bool quebra = true) {
  auto* l = new QLabel(texto, pai);
  l->setObjectName(QLatin1String(nomeObjeto));
  l->setWordWrap(quebra);
  return l;
}

const QList<CobrancaProvedor>& gatewaysDosCardsCobranca() {
  static const QList<CobrancaProvedor> g{CobrancaProvedor::ASAAS, CobrancaProvedor::EFI_BANK,
                                         CobrancaProvedor::PAGARME};
  return g;
}

QString nomeCardGateway(CobrancaProvedor p) {
  switch (p) {
    case CobrancaProvedor::ASAAS: return QStringLiteral("Asaas");
    case CobrancaProvedor::EFI_BANK: return QStringLiteral("Efí Bank (Gerencianet)");
    case CobrancaProvedor::PAGARME: return QStringLiteral("Pagar.me / Stone Online");
    default: return CobrancaNomes::nome(p);
  }
}

}  // namespace

QString ConfiguracoesPagamentosEstado::empresaCobranca() const {
  return empresaId && !empresaId->isEmpty() ? *empresaId : EmpresaRepository::kIdPadrao;
}

ConfiguracoesPagamentosScreen::ConfiguracoesPagamentosScreen(Dependencias deps, QWidget* parent)
    : QWidget(parent), deps_(std::move(deps)) {
  setObjectName(QStringLiteral("ConfiguracoesPagamentosScreen"));
  raiz_ = new QVBoxLayout(this);
  raiz_->setContentsMargins(24, 16, 24, 16);
  raiz_->setSpacing(12);
  carregarDados();
}

ConfiguracoesPagamentosScreen::~ConfiguracoesPagamentosScreen() = default;

std::shared_ptr<Database> ConfiguracoesPagamentosScreen::db() const {
  return deps_.database ? deps_.database : DatabaseHelper::instance().database();
}

void ConfiguracoesPagamentosScreen::carregarDados() {
  e_.carregando = true;
  e_.erroCarga.reset();
  try {
    executarCarregamento();
  } catch (const std::exception& ex) {
    Log::warn(QStringLiteral("[ConfigPagamentos] Erro ao carregar dados: %1").arg(QString::fromUtf8(ex.what())));
    e_.erroCarga = QStringLiteral("Não foi possível carregar todas as integrações: ") + QString::fromUtf8(ex.what());
  }
  e_.carregando = false;
  redesenhar();
  agendarSincronizacaoAutomatica();
}

void ConfiguracoesPagamentosScreen::escolherLoja(const QString& id) {
  for (const FilialModel& f : e_.lojas) {
    if (f.id != id) continue;
    e_.loja = f;
    e_.nomeLoja = f.nomeExibicao();
  }
  redesenhar();
  try {
    if (e_.loja) e_.computadores = FilialRepository(db()).listarComputadores(e_.loja->id, false);
  } catch (const std::exception& ex) {
    Log::warn(QStringLiteral("[ConfigPagamentos] Falha ao ler computadores: %1").arg(QString::fromUtf8(ex.what())));
  }
  redesenhar();
}

void ConfiguracoesPagamentosScreen::agendarSincronizacaoAutomatica() {
  auto semMaquinas = [this](PaymentProviderType p) {
    for (const PagamentoTerminalModel& t : e_.terminais)
      if (t.provider == p) return false;
    return true;
  };
  QPointer<ConfiguracoesPagamentosScreen> self(this);
  auto agendar = [self](PaymentProviderType p) {
    QTimer::singleShot(0, self, [self, p] {
      if (self) self->sincronizarTerminais(p, true);
    });
  };
  if (!e_.autoSyncMp && !e_.sincronizandoMp && e_.mercadoPago && e_.mercadoPago->ativo &&
      !(e_.mercadoPago->mpAccessToken.isEmpty() ? e_.mercadoPago->mpPublicKey : e_.mercadoPago->mpAccessToken).isEmpty() &&
      semMaquinas(PaymentProviderType::MERCADO_PAGO)) {
    e_.autoSyncMp = true;
    agendar(PaymentProviderType::MERCADO_PAGO);
  }
  if (!e_.autoSyncStone && !e_.sincronizandoStone && e_.stone && e_.stone->ativo && !e_.stone->stoneApiKey.isEmpty() &&
      semMaquinas(PaymentProviderType::STONE)) {
    e_.autoSyncStone = true;
    agendar(PaymentProviderType::STONE);
  }
}

void ConfiguracoesPagamentosScreen::executarCarregamento() {
  // each read falls back on its own and the load goes on
  auto tentar = [](const char* oque, const std::function<void()>& f) {
    try {
      f();
    } catch (const std::exception& ex) {
      Log::warn(QStringLiteral("[ConfigPagamentos] Falha ao ler %1: %2")
                       .arg(QLatin1String(oque), QString::fromUtf8(ex.what())));
    }
  };
  e_.empresaId.reset();
  tentar("empresa", [&] {
    if (auto emp = EmpresaRepository(db()).getEmpresaPrincipal()) e_.empresaId = emp->id;
  });
  const QString empresa = e_.empresaId.value_or(QString());
  tentar("lojas", [&] {
    QList<FilialModel> lojas;
    for (const FilialModel& f : FilialRepository(db()).listarAtivas(empresa)) {
      bool repetida = false;
      for (const FilialModel& j : lojas) repetida = repetida || j.id == f.id;
      if (!repetida) lojas << f;
    }
    e_.lojas = lojas;
  });
  {
    std::optional<FilialModel> escolhida;
    const auto porId = [&](const QString& id) -> std::optional<FilialModel> {
      for (const FilialModel& f : e_.lojas)
        if (f.id == id) return f;
      return std::nullopt;
    };
    if (e_.loja) escolhida = porId(e_.loja->id);
    if (!escolhida) {
      if (const auto atual = TerminalService::instance().computadorAtual()) escolhida = porId(atual->filialId);
    }
    if (!escolhida && !e_.lojas.isEmpty()) escolhida = e_.lojas.first();
    e_.loja = escolhida;
    e_.nomeLoja = escolhida ? escolhida->nomeExibicao() : QString();
  }
  e_.computadores.clear();
  if (e_.loja) tentar("computadores", [&] { e_.computadores = FilialRepository(db()).listarComputadores(e_.loja->id, false); });
  QList<PagamentoIntegracaoModel> integracoes;
  tentar("integrações", [&] { integracoes = PagamentoIntegracaoRepository(db()).getAll(empresa); });
  for (const PagamentoIntegracaoModel& i : integracoes) {
    if (i.provider == PaymentProviderType::STONE) {
      e_.stone = i;
      if (!i.stoneApiKey.isEmpty()) e_.conexaoStone = i.ativo;
    } else if (i.provider == PaymentProviderType::MERCADO_PAGO) {
      e_.mercadoPago = i;
      if (!(i.mpAccessToken.isEmpty() ? i.mpPublicKey : i.mpAccessToken).isEmpty()) e_.conexaoMp = i.ativo;
    } else if (i.provider == PaymentProviderType::TEF) {
      e_.tef = i;
      tentar("status TEF", [&] { e_.tefStatus = TefPagamentoService::instance().obterStatusInicial(i); });
    }
  }
  tentar("cobranças", [&] {
    const auto rows = CobrancaIntegracaoRepository(db()).getAll(e_.empresaCobranca());
    e_.cobrancas.clear();
    for (const CobrancaIntegracaoModel& c : rows) {
      e_.cobrancas.insert(c.provedor, c);
      const QString n = CobrancaNomes::nome(c.provedor);
      if (c.provedorPadraoBoleto) e_.cobrancaBoleto = n;
      if (c.provedorPadraoPix) e_.cobrancaPix = n;
      if (c.provedorPadraoLink || c.provedorPadraoCartao) e_.cobrancaLink = n;
    }
  });
  e_.terminais.clear();
  tentar("maquininhas", [&] { e_.terminais = PagamentoTerminalRepository(db()).getAll(false, empresa); });
  tentar("logs", [&] { e_.logs = PagamentoLoggerService::instance().listarLogs(8, empresa); });
  tentar("últimos testes", [&] {
    auto hora = [](const PagamentoIntegracaoLogModel& l) { return DateFormatter::formatDateTime(l.finishedAt->toLocalTime()); };
    auto ultimo = [&](const QString& prov, const QString& op) -> std::optional<PagamentoIntegracaoLogModel> {
      for (const auto& l : PagamentoLoggerService::instance().listarLogs(1, empresa, prov, op))
        if (l.finishedAt) return l;
      return std::nullopt;
    };
    const QString teste = QStringLiteral("TESTAR_CONEXAO"), sync = QStringLiteral("SINCRONIZAR_TERMINAIS");
    if (auto l = ultimo(QStringLiteral("STONE"), teste)) {
      e_.ultimoTesteStone = hora(*l);
      e_.conexaoStone = l->success;
    }
    if (auto l = ultimo(QStringLiteral("STONE"), sync)) e_.ultimaSyncStone = hora(*l);
    if (auto l = ultimo(QStringLiteral("MERCADO_PAGO"), teste)) {
      e_.ultimoTesteMp = hora(*l);
      e_.conexaoMp = l->success;
    }
    if (auto l = ultimo(QStringLiteral("MERCADO_PAGO"), sync)) e_.ultimaSyncMp = hora(*l);
    for (const auto& l : PagamentoLoggerService::instance().listarLogs(10, empresa, {}, teste)) {
      if (!l.provider.startsWith(QLatin1String("TEF"))) continue;
      if (l.finishedAt) {
        e_.ultimoTesteTef = hora(l);
        e_.tefStatus = l.success ? TefIntegrationStatus::comunicacaoValidada : TefIntegrationStatus::erroComunicacao;
      }
      break;
    }
  });

  e_.stoneAtivo = e_.stone && e_.stone->ativo;
  e_.mercadoPagoAtivo = e_.mercadoPago && e_.mercadoPago->ativo;
  e_.tefAtivo = e_.tef && e_.tef->ativo;
  e_.pointAtivo = !e_.mercadoPago || e_.mercadoPago->mpPointAtivo;
  e_.mpPixAtivo = !e_.mercadoPago || e_.mercadoPago->mpPixAtivo;

  ConfiguracaoRepository cfg(db());
  auto ler = [&](const char* chave, const QString& padrao) {
    QString v = padrao;
    tentar(chave, [&] { v = cfg.get(QLatin1String(chave), padrao); });
    return v;
  };
  e_.padraoDebito = normalizarProvedorPadrao(ler("provedor_padrao_debito", {}));
  e_.padraoCredito = normalizarProvedorPadrao(ler("provedor_padrao_credito", {}));
  e_.padraoPix = normalizarProvedorPadrao(ler("provedor_padrao_pix", {}));
  e_.pagamentoManual = ler("permitir_pagamento_manual", QStringLiteral("true")).compare(QLatin1String("false"),
                                                                                     Qt::CaseInsensitive) != 0;
  const QString auto_ = ler("cobranca_auto_gerar_ao_cadastrar", QStringLiteral("false"));
  e_.autoGerar = auto_.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || auto_ == QLatin1String("1");
  const QString modalidade = ler("cobranca_modalidade_padrao", QStringLiteral("BOLETO"));
  e_.modalidadePadrao = modalidade.isEmpty() ? QStringLiteral("BOLETO") : modalidade;
  bool ok = false;
  const int dias = ler("cobranca_dias_vencimento_padrao", QStringLiteral("30")).trimmed().toInt(&ok);
  e_.diasVencimento = ok ? dias : 30;
}

void ConfiguracoesPagamentosScreen::salvarAlteracoes() {
  if (e_.salvando) return;
  e_.salvando = true;
  redesenhar();
  const QString empresa = e_.empresaId.value_or(QString());
  QPointer<ConfiguracoesPagamentosScreen> self(this);
  try {
    PagamentoIntegracaoRepository repo(db(), deps_.outbox ? deps_.outbox : &SyncOutboxPort::padrao());
    auto gravarAtivo = [&](const std::optional<PagamentoIntegracaoModel>& carregado, PaymentProviderType p,
                           bool ativo) {
      if (!carregado) {
        repo.setProvedorAtivo(p, ativo, empresa);
        return;
      }
      PagamentoIntegracaoModel m = *carregado;
      m.ativo = ativo;
      repo.save(m);
    };
    gravarAtivo(e_.tef, PaymentProviderType::TEF, e_.tefAtivo);
    gravarAtivo(e_.stone, PaymentProviderType::STONE, e_.stoneAtivo);
    PagamentoIntegracaoModel mp =
        e_.mercadoPago ? *e_.mercadoPago : PagamentoIntegracaoModel(empresa, PaymentProviderType::MERCADO_PAGO);
    mp.ativo = e_.mercadoPagoAtivo;
    mp.mpPointAtivo = e_.pointAtivo;
    mp.mpPixAtivo = e_.mpPixAtivo;
    repo.save(mp);

    ConfiguracaoRepository cfg(db());
    auto booleano = [](bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); };
    cfg.set(QStringLiteral("provedor_padrao_debito"), e_.padraoDebito);
    cfg.set(QStringLiteral("provedor_padrao_credito"), e_.padraoCredito);
    cfg.set(QStringLiteral("provedor_padrao_pix"), e_.padraoPix);
    cfg.set(QStringLiteral("permitir_pagamento_manual"), booleano(e_.pagamentoManual));
    cfg.set(QStringLiteral("cobranca_auto_gerar_ao_cadastrar"), booleano(e_.autoGerar));
    cfg.set(QStringLiteral("cobranca_modalidade_padrao"), e_.modalidadePadrao);
    cfg.set(QStringLiteral("cobranca_dias_vencimento_padrao"), QString::number(e_.diasVencimento));

    try {
      CobrancaIntegracaoRepository cob(db());
      auto gateway = [](const QString& nome) {
        for (CobrancaProvedor p : CobrancaNomes::provedores())
          if (CobrancaNomes::nome(p) == nome) return p;
        return CobrancaProvedor::ASAAS;
      };
      cob.setPadraoModalidade(e_.empresaCobranca(), QStringLiteral("BOLETO"), gateway(e_.cobrancaBoleto));
      cob.setPadraoModalidade(e_.empresaCobranca(), QStringLiteral("PIX"), gateway(e_.cobrancaPix));
      cob.setPadraoModalidade(e_.empresaCobranca(), QStringLiteral("LINK"), gateway(e_.cobrancaLink));
    } catch (const std::exception& ex) {
      Log::warn(
          QStringLiteral("[ConfigPagamentos] Erro ao salvar padrões de cobrança: %1").arg(QString::fromUtf8(ex.what())));
    }
    PagamentoHubService::instance().invalidarCache();
  } catch (const std::exception& ex) {
    if (self) {
      e_.salvando = false;
      redesenhar();
      AppToast::error(this, QStringLiteral("Não foi possível salvar as alterações de pagamento."),
                      QString::fromUtf8(ex.what()));
    }
    return;
  }
  e_.salvando = false;
  carregarDados();
  AppToast::success(this, QStringLiteral("Configurações de integração e provedores padrão salvas com sucesso!"));
}

void ConfiguracoesPagamentosScreen::limparConfiguracoes() {
  Pergunta p{QStringLiteral("Limpar Configurações"),
             QStringLiteral("Deseja realmente limpar as credenciais e configurações de integração locais? As "
                            "maquininhas precisarão ser reconfiguradas."),
             QStringLiteral("Limpar")};
  QPointer<ConfiguracoesPagamentosScreen> self(this);
  auto responder = [self](bool sim) {
    if (self && sim) self->executarLimpeza();
  };
  if (deps_.perguntar) {
    deps_.perguntar(p, responder);
    return;
  }
  AppConfirmDialog::show(this, p.titulo, p.texto, p.confirmar, responder, {}, true);
}

void ConfiguracoesPagamentosScreen::executarLimpeza() {
  // Without a main company the machines cannot be told apart: deleting "all" would wipe
  // every company's, so nothing is cleared.
  if (!e_.empresaId || e_.empresaId->isEmpty()) {
    AppToast::warning(this, QStringLiteral("Cadastre a empresa principal antes de limpar as configurações de "
                                           "pagamento. Nada foi apagado."));
    return;
  }
  try {
    PagamentoIntegracaoRepository repo(db(), deps_.outbox ? deps_.outbox : &SyncOutboxPort::padrao());
    if (e_.stone) {
      PagamentoIntegracaoModel s = *e_.stone;
      s.stoneApiKey.clear();
      s.merchantCode = QString();
      s.ativo = false;
      repo.save(s);
    }
    if (e_.mercadoPago) {
      PagamentoIntegracaoModel m = *e_.mercadoPago;
      m.mpPublicKey.clear();
      m.mpAccessToken.clear();
      m.mpStoreId = QString();
      m.mpContaNome = QString();
      m.ativo = false;
      repo.save(m);
    }
    // logical deletion: each one is queued so the central server drops it as well
    PagamentoTerminalRepository terminais(db(), deps_.outbox ? deps_.outbox : &SyncOutboxPort::padrao());
    for (const PagamentoTerminalModel& t : terminais.getAll(false, *e_.empresaId))
      if (t.empresaId == *e_.empresaId) terminais.remove(t.id);
  } catch (const std::exception& ex) {
    Log::warn(QStringLiteral("[ConfigPagamentos] Erro ao limpar: %1").arg(QString::fromUtf8(ex.what())));
    carregarDados();
    return;
  }
  carregarDados();
  AppToast::success(this, QStringLiteral("Configurações e terminais de adquirentes foram limpos com sucesso."));
}

void ConfiguracoesPagamentosScreen::abrirModalCobrancaOnline(CobrancaProvedor p) {
  ModalConfigurarCobrancaOnlineDialog::Opcoes o;
  o.provedor = p;
  o.empresaId = e_.empresaCobranca();
  if (e_.cobrancas.contains(p)) o.atual = e_.cobrancas.value(p);
  o.database = deps_.database;
  QPointer<ConfiguracoesPagamentosScreen> self(this);
  o.aoSalvar = [self, p](const CobrancaIntegracaoModel& c) {
    if (!self) return;
    // the card shows the row as stored (its key read back, masked)
    std::optional<CobrancaIntegracaoModel> lido;
    try {
      lido = CobrancaIntegracaoRepository(self->db()).getByProvedor(self->e_.empresaCobranca(), p);
    } catch (const std::exception&) {
    }
    self->e_.cobrancas.insert(p, lido ? *lido : c);
    const QString n = CobrancaNomes::nome(p);
    if (c.provedorPadraoBoleto) self->e_.cobrancaBoleto = n;
    if (c.provedorPadraoPix) self->e_.cobrancaPix = n;
    if (c.provedorPadraoLink || c.provedorPadraoCartao) self->e_.cobrancaLink = n;
    self->redesenhar();
  };
  ModalConfigurarCobrancaOnlineDialog::show(this, std::move(o));
}

void ConfiguracoesPagamentosScreen::alternarCobranca(CobrancaProvedor p, bool ativo) {
  CobrancaIntegracaoModel r;
  if (e_.cobrancas.contains(p)) {
    r = e_.cobrancas.value(p);
  } else {
    CobrancaIntegracaoModel::Campos c;
    c.empresaId = e_.empresaCobranca();
    c.provedor = p;
    c.ativo = false;
    c.apiKey = QString();
    c.ambiente = QStringLiteral("PRODUCAO");
    r = CobrancaIntegracaoModel::criar(c);
  }
  r.ativo = ativo;
  r.atualizadoEm = QDateTime::currentDateTime();
  try {
    CobrancaIntegracaoRepository(db()).save(r);
    e_.cobrancas.insert(p, r);
  } catch (const std::exception& ex) {
    Log::warn(QStringLiteral("[ConfigPagamentos] Erro ao gravar gateway: %1").arg(QString::fromUtf8(ex.what())));
  }
  redesenhar();
}

void ConfiguracoesPagamentosScreen::testarCobrancaOnline(CobrancaProvedor p) {
  const QString nome = CobrancaNomes::nome(p);
  if (!e_.cobrancas.contains(p) || e_.cobrancas.value(p).accessToken().isEmpty()) {
    AppToast::warning(this, QStringLiteral("Configure a Chave de API de ") + nome + QStringLiteral(" antes de testar."));
    return;
  }
  testando_[p] = true;
  redesenhar();
  try {
    const bool ok = CobrancaHubService::instance().testarConexaoProvedor(e_.cobrancas.value(p));
    if (ok)
      AppToast::success(this, QStringLiteral("Conexão com ") + nome +
                                  QStringLiteral(" efetuada com sucesso! Credenciais válidas."));
    else
      AppToast::error(this, QStringLiteral("Falha ao autenticar com ") + nome + QStringLiteral(". Verifique as credenciais."));
  } catch (const std::exception& ex) {
    AppToast::error(this, QStringLiteral("Erro ao testar ") + nome + QStringLiteral(": ") + QString::fromUtf8(ex.what()));
  }
  testando_[p] = false;
  redesenhar();
}

QString ConfiguracoesPagamentosScreen::mascararChave(const std::optional<CobrancaIntegracaoModel>& r) {
  const QString k = r ? r->accessToken() : QString();
  if (k.isEmpty()) return QStringLiteral("Não configurado");
  if (k.size() <= 8) return QStringLiteral("••••••••");
  return k.left(4) + QStringLiteral("••••") + k.right(4);
}

QString ConfiguracoesPagamentosScreen::modalidadesPadrao(const std::optional<CobrancaIntegracaoModel>& r) {
  QStringList l;
  if (r) {
    if (r->provedorPadraoBoleto) l << QStringLiteral("Boleto");
    if (r->provedorPadraoPix) l << QStringLiteral("PIX");
    if (r->provedorPadraoLink) l << QStringLiteral("Link");
    if (r->provedorPadraoCartao) l << QStringLiteral("Cartão");
  }
  return l.isEmpty() ? QStringLiteral("Nenhuma definida") : l.join(QStringLiteral(" • "));
}

QString ConfiguracoesPagamentosScreen::linhaResumo() const {
  const QString m = e_.modalidadePadrao.trimmed().toUpper();
  QString nomeModalidade = QStringLiteral("Cobrança");
  QString gateway = QStringLiteral("Gateway Padrão");
  if (m == QLatin1String("BOLETO")) {
    nomeModalidade = QStringLiteral("Boleto Bancário (com PIX no topo)");
    gateway = e_.cobrancaBoleto;
  } else if (m == QLatin1String("PIX")) {
    nomeModalidade = QStringLiteral("PIX Dinâmico Instantâneo");
    gateway = e_.cobrancaPix;
  } else if (m == QLatin1String("LINK")) {
    nomeModalidade = QStringLiteral("Link de Pagamento / Cartão");
    gateway = e_.cobrancaLink;
  }
  return QStringLiteral("Fluxo Ativo: Ao cadastrar um título no Contas a Receber, o sistema emitirá automaticamente o ") +
         nomeModalidade + QStringLiteral(" via ") + gateway + QStringLiteral(" com vencimento em ") +
         QString::number(e_.diasVencimento) +
         QStringLiteral(" dias. O operador não precisa selecionar gateway ou parâmetros técnicos.");
}

void ConfiguracoesPagamentosScreen::redesenhar() {
  if (corpo_) {
    raiz_->removeWidget(corpo_);
    corpo_->hide();
    corpo_->deleteLater();
  }
  corpo_ = new QWidget(this);
  auto* col = new QVBoxLayout(corpo_);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(12);
  AppPageHeader::Options h;
  h.title = QStringLiteral("Integrações de Pagamentos");
  h.subtitle = QStringLiteral("Configurações > Integrações de Pagamentos • ") +
               (e_.nomeLoja.isEmpty() ? QStringLiteral("Loja Principal") : e_.nomeLoja);
  h.onBack = deps_.onVoltar;
  if (!e_.lojas.isEmpty()) {
    QPointer<ConfiguracoesPagamentosScreen> self(this);
    AppDropdown::Options o;
    for (const FilialModel& f : e_.lojas) o.items << AppDropdownItem{f.id, QStringLiteral("Loja: ") + f.nomeExibicao(), {}};
    o.value = e_.loja ? e_.loja->id : e_.lojas.first().id;
    o.onChanged = [self](const QVariant& v) {
      if (!self || !v.isValid()) return;
      QMetaObject::invokeMethod(self, [self, id = v.toString()] {
        if (self) self->escolherLoja(id);
      }, Qt::QueuedConnection);
    };
    auto* lojas = new AppDropdown(o);
    lojas->setObjectName(QStringLiteral("configPagamentosLojas"));
    h.extraActions << lojas;
  }
  col->addWidget(new AppPageHeader(h, corpo_));
  if (e_.carregando) {
    col->addWidget(rotuloPagamentos(QStringLiteral("Carregando..."), "configPagamentosCarregando", corpo_));
  } else {
    auto* rolagem = new QScrollArea(corpo_);
    rolagem->setWidgetResizable(true);
    rolagem->setFrameShape(QFrame::NoFrame);
    auto* conteudo = new QWidget(rolagem);
    auto* c = new QVBoxLayout(conteudo);
    c->setSpacing(16);
    if (e_.erroCarga) {
      auto* banner = new QWidget(conteudo);
      banner->setObjectName(QStringLiteral("configPagamentosErro"));
      auto* b = new QHBoxLayout(banner);
      b->addWidget(rotuloPagamentos(QStringLiteral("⚠ ") + *e_.erroCarga, "configPagamentosErroTexto", banner), 1);
      QPointer<ConfiguracoesPagamentosScreen> self(this);
      b->addWidget(AppButton::secondary(QStringLiteral("Recarregar"), [self] {
        if (self) self->carregarDados();
      }, banner));
      c->addWidget(banner);
    }
    c->addWidget(secaoGeral());
    c->addWidget(barraFiltros());
    c->addWidget(secaoProvedores());
    c->addWidget(secaoGateways());
    c->addWidget(secaoTerminais());
    c->addWidget(secaoLogs());
    c->addStretch(1);
    rolagem->setWidget(conteudo);
    col->addWidget(rolagem, 1);
    col->addWidget(rodape());
  }
  raiz_->addWidget(corpo_);
}

QWidget* ConfiguracoesPagamentosScreen::miniCard(const QString& titulo, const QString& subtitulo, bool valor,
                                                 std::function<void(bool)> aoMudar) {
  auto* card = new QFrame();
  card->setObjectName(QStringLiteral("configPagamentosMiniCard"));
  card->setFrameShape(QFrame::StyledPanel);
  card->setProperty("ativo", valor);
  auto* l = new QVBoxLayout(card);
  auto* topo = new QHBoxLayout();
  auto* badge = rotuloPagamentos(valor ? QStringLiteral("ATIVO") : QStringLiteral("DESATIVADO"), "configPagamentosBadge", card);
  badge->setStyleSheet(valor ? QStringLiteral("color:white;background:#2e7d32;padding:2px 6px;border-radius:4px;")
                             : QStringLiteral("color:white;background:#c62828;padding:2px 6px;border-radius:4px;"));
  topo->addWidget(badge);
  topo->addStretch(1);
  auto* sw = new AppSwitch(valor, std::move(aoMudar), {}, {}, {}, card);
  sw->setObjectName(QStringLiteral("configPagamentosSwitch_") + titulo);
  topo->addWidget(sw);
  l->addLayout(topo);
  l->addWidget(rotuloPagamentos(titulo, "configPagamentosMiniCardTitulo", card));
  l->addWidget(rotuloPagamentos(subtitulo, "configPagamentosMiniCardSubtitulo", card));
  return card;
}

QWidget* ConfiguracoesPagamentosScreen::secaoGeral() {
  QPointer<ConfiguracoesPagamentosScreen> self(this);
  auto* s = new QFrame();
  s->setObjectName(QStringLiteral("configPagamentosGeral"));
  s->setFrameShape(QFrame::StyledPanel);
  auto* l = new QVBoxLayout(s);
  auto* titulo = new QHBoxLayout();
  titulo->addWidget(rotuloPagamentos(QStringLiteral("INTEGRAÇÕES DE PAGAMENTO"), "configPagamentosTitulo", s, false));
  titulo->addWidget(
      rotuloPagamentos(e_.nomeLoja.isEmpty() ? QStringLiteral("Loja Central") : e_.nomeLoja, "configPagamentosLoja", s, false));
  titulo->addStretch(1);
  l->addLayout(titulo);
  l->addWidget(rotuloPagamentos(QStringLiteral("Ative ou desative cada adquirente individualmente. Integrações desativadas nunca "
                                     "são solicitadas pelo PDV."),
                      "configPagamentosTexto", s));
  auto* cards = new QHBoxLayout();
  cards->setSpacing(12);
  auto muda = [self](bool ConfiguracoesPagamentosEstado::*campo, bool ligaMp) {
    return [self, campo, ligaMp](bool v) {
      if (!self) return;
      self->e_.*campo = v;
      if (v && ligaMp) self->e_.mercadoPagoAtivo = true;
      self->redesenhar();
    };
  };
  cards->addWidget(miniCard(QStringLiteral("TEF Multiadquirente"), QStringLiteral("PayGo, SiTef, Linx"), e_.tefAtivo,
                            muda(&ConfiguracoesPagamentosEstado::tefAtivo, false)));
  cards->addWidget(miniCard(QStringLiteral("Stone / Ton"), QStringLiteral("POS e TEF Stone"), e_.stoneAtivo,
                            muda(&ConfiguracoesPagamentosEstado::stoneAtivo, false)));
  cards->addWidget(miniCard(QStringLiteral("Mercado Pago Point"), QStringLiteral("Maquininhas físicas"), e_.pointAtivo,
                            muda(&ConfiguracoesPagamentosEstado::pointAtivo, true)));
  cards->addWidget(miniCard(QStringLiteral("Mercado Pago PIX"), QStringLiteral("QR Code no monitor PDV"), e_.mpPixAtivo,
                            muda(&ConfiguracoesPagamentosEstado::mpPixAtivo, true)));
  l->addLayout(cards);

  auto dropdown = [&](const char* nomeObjeto, const QString& rotuloTexto, const QList<OpcaoPagamentos>& ops, const QString& atual,
                      QString ConfiguracoesPagamentosEstado::*campo) {
    AppDropdown::Options o;
    o.label = rotuloTexto;
    o.items = itensPagamentos(ops);
    // a held value with no option shows "NENHUM" (no selection where that option is absent)
    bool existe = false;
    for (const OpcaoPagamentos& op : ops) existe = existe || atual == QLatin1String(op.id);
    o.value = existe ? QVariant(atual) : QVariant(QStringLiteral("NENHUM"));
    o.onChanged = [self, campo](const QVariant& v) {
      if (!self || !v.isValid()) return;
      self->e_.*campo = v.toString();
      self->redesenhar();
    };
    auto* d = new AppDropdown(o, s);
    d->setObjectName(QLatin1String(nomeObjeto));
    return d;
  };
  l->addWidget(rotuloPagamentos(QStringLiteral("PROVEDOR PADRÃO POR MODALIDADE (REGRA DE PRIORIDADE)"), "configPagamentosSubtitulo", s));
  l->addWidget(rotuloPagamentos(QStringLiteral("Define qual integração será acionada automaticamente para cada modalidade "
                                     "presencial (PDV) e online."),
                      "configPagamentosTexto", s));
  const QList<OpcaoPagamentos> pdv{{"NENHUM", QStringLiteral("Nenhum (solicitar seleção)")},
                         {"STONE", QStringLiteral("Stone / Ton")},
                         {"TEF", QStringLiteral("TEF Multiadquirente")},
                         {"MERCADO_PAGO", QStringLiteral("Mercado Pago Point")}};
  const QList<OpcaoPagamentos> pix{{"NENHUM", QStringLiteral("Nenhum (solicitar seleção)")},
                         {"MERCADO_PAGO", QStringLiteral("Mercado Pago QR na Tela")},
                         {"STONE", QStringLiteral("Stone / Ton")},
                         {"TEF", QStringLiteral("TEF Multiadquirente")}};
  l->addWidget(rotuloPagamentos(QStringLiteral("1. Pagamentos Presenciais no PDV (Maquininhas & TEF):"), "configPagamentosGrupo", s));
  auto* g1 = new QHBoxLayout();
  g1->setSpacing(12);
  g1->addWidget(dropdown("configPagamentosDebito", QStringLiteral("Cartão de Débito (PDV)"), pdv, e_.padraoDebito,
                         &ConfiguracoesPagamentosEstado::padraoDebito));
  g1->addWidget(dropdown("configPagamentosCredito", QStringLiteral("Cartão de Crédito (PDV)"), pdv, e_.padraoCredito,
                         &ConfiguracoesPagamentosEstado::padraoCredito));
  g1->addWidget(dropdown("configPagamentosPix", QStringLiteral("PIX no PDV (QR Tela)"), pix, e_.padraoPix,
                         &ConfiguracoesPagamentosEstado::padraoPix));
  l->addLayout(g1);
  l->addWidget(rotuloPagamentos(QStringLiteral("2. Cobrança Bancária & Gateways Online (Contas a Receber & Links):"),
                      "configPagamentosGrupo", s));
  auto* g2 = new QHBoxLayout();
  g2->setSpacing(12);
  g2->addWidget(dropdown("configPagamentosBoleto", QStringLiteral("Boleto Bancário Padrão"),
                         {{"ASAAS", QStringLiteral("Asaas (Boleto com PIX)")},
                          {"EFI_BANK", QStringLiteral("Efí Bank (Gerencianet)")},
                          {"MERCADO_PAGO", QStringLiteral("Mercado Pago")}},
                         e_.cobrancaBoleto, &ConfiguracoesPagamentosEstado::cobrancaBoleto));
  g2->addWidget(dropdown("configPagamentosPixOnline", QStringLiteral("PIX Cobrança Online"),
                         {{"ASAAS", QStringLiteral("Asaas")},
                          {"EFI_BANK", QStringLiteral("Efí Bank")},
                          {"MERCADO_PAGO", QStringLiteral("Mercado Pago")}},
                         e_.cobrancaPix, &ConfiguracoesPagamentosEstado::cobrancaPix));
  g2->addWidget(dropdown("configPagamentosLink", QStringLiteral("Cartão Online / Link / Assinatura"),
                         {{"ASAAS", QStringLiteral("Asaas (Cartão & Links)")},
                          {"PAGARME", QStringLiteral("Pagar.me / Stone Online")},
                          {"MERCADO_PAGO", QStringLiteral("Mercado Pago Online")}},
                         e_.cobrancaLink, &ConfiguracoesPagamentosEstado::cobrancaLink));
  l->addLayout(g2);
  l->addWidget(rotuloPagamentos(QStringLiteral("3. Automação do Fluxo de Cobrança (Ao Lançar Contas a Receber):"),
                      "configPagamentosGrupo", s));
  l->addWidget(rotuloPagamentos(QStringLiteral("Padroniza o comportamento do sistema para que o operador não precise escolher "
                                     "gateway ou parâmetros técnicos ao lançar títulos."),
                      "configPagamentosTexto", s));
  auto* autoSw = new AppSwitch(
      e_.autoGerar,
      [self](bool v) {
        if (!self) return;
        self->e_.autoGerar = v;
        self->redesenhar();
      },
      QStringLiteral("Sugerir emissão de boleto online quando a forma de pagamento for \"Boleto Bancário\""), {}, {}, s);
  autoSw->setObjectName(QStringLiteral("configPagamentosAutoGerar"));
  l->addWidget(autoSw);
  l->addWidget(rotuloPagamentos(QStringLiteral("Ao cadastrar títulos como Boleto, pré-marca a opção de gerar no gateway. Se a "
                                     "forma for Dinheiro, Fiado ou Cartão, nenhuma cobrança externa é gerada."),
                      "configPagamentosAjuda", s));
  if (e_.autoGerar) {
    auto* g3 = new QHBoxLayout();
    g3->setSpacing(12);
    g3->addWidget(dropdown("configPagamentosModalidade", QStringLiteral("Modalidade Automática Padrão"),
                           {{"BOLETO", QStringLiteral("Boleto Bancário (com QR Code PIX)")},
                            {"PIX", QStringLiteral("PIX Dinâmico (Copia e Cola / QR Code)")},
                            {"LINK", QStringLiteral("Link de Pagamento (Cartão Parcelado / Multiformas)")}},
                           e_.modalidadePadrao, &ConfiguracoesPagamentosEstado::modalidadePadrao));
    AppDropdown::Options o;
    o.label = QStringLiteral("Prazo de Vencimento Padrão do Título");
    for (int d : {3, 5, 7, 10, 15, 30, 45, 60})
      o.items << AppDropdownItem{d, d == 30 ? QStringLiteral("30 dias após emissão (Padrão)")
                                            : QStringLiteral("%1 dias após emissão").arg(d),
                                 {}};
    o.value = e_.diasVencimento;
    o.onChanged = [self](const QVariant& v) {
      if (!self || !v.isValid()) return;
      self->e_.diasVencimento = v.toInt();
      self->redesenhar();
    };
    auto* dias = new AppDropdown(o, s);
    dias->setObjectName(QStringLiteral("configPagamentosDias"));
    g3->addWidget(dias);
    l->addLayout(g3);
    l->addWidget(rotuloPagamentos(linhaResumo(), "configPagamentosResumo", s));
  }
  auto* manual = new AppSwitch(
      e_.pagamentoManual,
      [self](bool v) {
        if (!self) return;
        self->e_.pagamentoManual = v;
        self->redesenhar();
      },
      QStringLiteral("Permitir pagamento manual no PDV"), {}, {}, s);
  manual->setObjectName(QStringLiteral("configPagamentosManual"));
  l->addWidget(manual);
  l->addWidget(rotuloPagamentos(QStringLiteral("Quando uma integração estiver desativada, permite que o operador registre a "
                                     "venda manualmente sem acionar maquininha eletrônica."),
                      "configPagamentosAjuda", s));
  return s;
}

QWidget* ConfiguracoesPagamentosScreen::secaoGateways() {
  auto* s = new QWidget();
  auto* l = new QVBoxLayout(s);
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(rotuloPagamentos(QStringLiteral("COBRANÇA BANCÁRIA & GATEWAYS ONLINE (BOLETO, PIX & RECORRÊNCIA)"),
                      "configPagamentosTitulo", s));
  for (CobrancaProvedor p : gatewaysDosCardsCobranca()) l->addWidget(cardCobranca(p));
  return s;
}

QWidget* ConfiguracoesPagamentosScreen::cardCobranca(CobrancaProvedor p) {
  QPointer<ConfiguracoesPagamentosScreen> self(this);
  const std::optional<CobrancaIntegracaoModel> r =
      e_.cobrancas.contains(p) ? std::optional<CobrancaIntegracaoModel>(e_.cobrancas.value(p)) : std::nullopt;
  const QString id = CobrancaNomes::nome(p);
  auto* card = new QFrame();
  card->setObjectName(QStringLiteral("configPagamentosGateway_") + id);
  card->setFrameShape(QFrame::StyledPanel);
  auto* l = new QHBoxLayout(card);
  auto* cab = new QVBoxLayout();
  cab->addWidget(rotuloPagamentos(nomeCardGateway(p), "gatewayNome", card, false));
  cab->addWidget(rotuloPagamentos(r && r->isSandbox() ? QStringLiteral("Ambiente: Sandbox (Testes)")
                                            : QStringLiteral("Ambiente: Produção Oficial"),
                        "gatewayAmbiente", card, false));
  l->addLayout(cab, 1);
  auto coluna = [&](const QString& titulo, const QString& valor, const char* nomeObjeto, int largura) {
    auto* c = new QVBoxLayout();
    c->addWidget(rotuloPagamentos(titulo, "gatewayColunaTitulo", card, false));
    auto* v = rotuloPagamentos(valor, nomeObjeto, card, false);
    v->setMaximumWidth(largura);
    c->addWidget(v);
    l->addLayout(c);
    return c;
  };
  coluna(QStringLiteral("Chave de API / Token"), mascararChave(r), "gatewayChave", 150);
  const QString pix = r && r->walletId && !r->walletId->isEmpty() ? *r->walletId : QStringLiteral("Não informada");
  coluna(QStringLiteral("Chave PIX"), pix, "gatewayChavePix", 150);
  auto* mod = coluna(QStringLiteral("Modalidades Padrão"), modalidadesPadrao(r), "gatewayModalidades", 180);
  const bool ativo = r && r->ativo;
  auto* st = rotuloPagamentos(ativo ? QStringLiteral("● Pronto para emissão") : QStringLiteral("● Desativado"), "gatewayStatus",
                    card, false);
  st->setStyleSheet(ativo ? QStringLiteral("color:#2e7d32;") : QStringLiteral("color:#c62828;"));
  mod->addWidget(st);
  auto* sw = new AppSwitch(
      ativo,
      [self, p](bool v) {
        if (self) self->alternarCobranca(p, v);
      },
      {}, QStringLiteral("Ativo"), QStringLiteral("Desativado"), card);
  sw->setObjectName(QStringLiteral("gatewaySwitch"));
  l->addWidget(sw);
  auto* testar = AppButton::secondary(QStringLiteral("Testar conexão"), [self, p] {
    if (self) self->testarCobrancaOnline(p);
  }, card);
  testar->setObjectName(QStringLiteral("gatewayTestar"));
  testar->setEnabled(!testando_.value(p, false));
  l->addWidget(testar);
  auto* configurar = AppButton::primary(QStringLiteral("Configurar"), [self, p] {
    if (self) self->abrirModalCobrancaOnline(p);
  }, card);
  configurar->setObjectName(QStringLiteral("gatewayConfigurar"));
  l->addWidget(configurar);
  return card;
}

QWidget* ConfiguracoesPagamentosScreen::rodape() {
  QPointer<ConfiguracoesPagamentosScreen> self(this);
  auto* f = new QWidget();
  auto* l = new QHBoxLayout(f);
  l->setContentsMargins(0, 0, 0, 0);
  auto* limpar = AppButton::danger(QStringLiteral("Limpar configurações"), [self] {
    if (self) self->limparConfiguracoes();
  }, f);
  limpar->setObjectName(QStringLiteral("configPagamentosLimpar"));
  l->addWidget(limpar);
  l->addStretch(1);
  l->addWidget(AppButton::secondary(QStringLiteral("Cancelar"), [self] {
    if (self && self->deps_.onVoltar) self->deps_.onVoltar();
  }, f));
  auto* salvar = AppButton::primary(e_.salvando ? QStringLiteral("Salvando...") : QStringLiteral("Salvar alterações"),
                                    [self] {
                                      if (self) self->salvarAlteracoes();
                                    },
                                    f);
  salvar->setObjectName(QStringLiteral("configPagamentosSalvar"));
  salvar->setEnabled(!e_.salvando);
  l->addWidget(salvar);
  return f;
}
