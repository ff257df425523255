// The payment settings screen's provider cards, card-machine list and recent requests.
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "core/database/database_helper.h"
#include "core/utils/date_formatter.h"
#include "core/utils/log.h"
#include "core/utils/run_in_background.h"
#include "core/widgets/app_toast.h"
#include "repositories/filial_repository.h"
#include "repositories/pagamento_integracao_repository.h"
#include "repositories/pagamento_terminal_repository.h"
#include "screens/configuracoes/pagamentos/configuracoes_pagamentos_screen.h"
#include "screens/configuracoes/pagamentos/modal_configurar_mercadopago_dialog.h"
#include "screens/configuracoes/pagamentos/modal_configurar_stone_dialog.h"
#include "screens/configuracoes/pagamentos/modal_configurar_tef_dialog.h"
#include "screens/configuracoes/pagamentos/widgets/modal_gerenciar_point_dialog.h"
#include "services/payments/mercado_pago_payment_service.h"
#include "services/payments/pagamento_erro_helper.h"
#include "services/payments/stone_payment_service.h"
#include "services/payments/tef/tef_pagamento_service.h"
#include "services/sync_service/sync_outbox_port.h"
#include "services/terminal/terminal_service.h"
#include "widgets/button/app_button.h"
#include "widgets/form/app_choice_fields.h"

namespace {

QLabel* cpmRotulo(const QString& texto, const char* nome, QWidget* pai, bool quebra = false) {
  auto* l = new QLabel(texto, pai);
  l->setObjectName(QLatin1String(nome));
  l->setWordWrap(quebra);
  return l;
}

bool cpmOnline(const PagamentoTerminalModel& t) {
  return t.statusConexao == QLatin1String("ONLINE") || t.statusConexao == QLatin1String("ATIVO");
}

QString cpmNomeProvedor(PaymentProviderType p) {
  switch (p) {
    case PaymentProviderType::STONE: return QStringLiteral("Stone");
    case PaymentProviderType::MERCADO_PAGO: return QStringLiteral("Mercado Pago");
    case PaymentProviderType::TEF: return QStringLiteral("TEF");
    default: return PaymentProviderTypeTexto::nomeExibicao(p);
  }
}

QString cpmRotuloTef(const QString& solucao) {
  const QString s = solucao.isEmpty() ? QStringLiteral("SITEF") : solucao;
  if (s == QLatin1String("PAYGO")) return QStringLiteral("PayGo Windows");
  if (s == QLatin1String("LINX")) return QStringLiteral("Linx TEF");
  if (s == QLatin1String("TEF_EXPRESS")) return QStringLiteral("TEF Express");
  return QStringLiteral("SiTef / CliSiTef");
}

QString cpmComunicacaoTef(const QString& solucao) {
  const QString s = solucao.isEmpty() ? QStringLiteral("SITEF") : solucao;
  if (s == QLatin1String("PAYGO")) return QStringLiteral("Arquivos (C:\\PAYGO)");
  if (s == QLatin1String("LINX")) return QStringLiteral("Arquivos (C:\\DTEF)");
  if (s == QLatin1String("TEF_EXPRESS")) return QStringLiteral("Arquivos (C:\\TEF_EXPRESS)");
  return QStringLiteral("DLL CliSiTef 64-bit");
}

QString cpmCorTef(TefIntegrationStatus s) {
  switch (s) {
    case TefIntegrationStatus::desabilitado: return QStringLiteral("#616161");
    case TefIntegrationStatus::componenteLocalizado: return QStringLiteral("#1565c0");
    case TefIntegrationStatus::comunicacaoValidada:
    case TefIntegrationStatus::prontoParaTransacoes: return QStringLiteral("#2e7d32");
    case TefIntegrationStatus::erroComunicacao: return QStringLiteral("#c62828");
    default: return QStringLiteral("#ef6c00");
  }
}

QString cpmAgora() { return DateFormatter::formatDateTime(QDateTime::currentDateTime()); }

}  // namespace

QString ConfiguracoesPagamentosScreen::mascararMerchant(const std::optional<QString>& codigo) {
  const QString c = codigo.value_or(QString()).trimmed();
  if (c.isEmpty()) return QStringLiteral("Não informado");
  if (c.size() > 4) return QStringLiteral("*********") + c.right(4);
  return c;
}

QString ConfiguracoesPagamentosScreen::mensagemLog(const PagamentoIntegracaoLogModel& l) {
  if (l.errorMessage && l.errorMessage->contains(QLatin1String("401"))) return QStringLiteral("Credencial não autorizada");
  if (l.success && l.operacao == QLatin1String("TESTAR_CONEXAO"))
    return l.provider.toUpper() == QLatin1String("STONE") ? QStringLiteral("Conexão validada com sucesso")
                                                           : QStringLiteral("Conta validada com sucesso");
  if (l.errorMessage) return *l.errorMessage;
  if (l.responseSummary) return *l.responseSummary;
  return QStringLiteral("Concluído com sucesso");
}

PagamentoIntegracaoModel ConfiguracoesPagamentosScreen::integracaoOuNova(PaymentProviderType p) const {
  const std::optional<PagamentoIntegracaoModel>& r =
      p == PaymentProviderType::STONE ? e_.stone : p == PaymentProviderType::MERCADO_PAGO ? e_.mercadoPago : e_.tef;
  if (r) return *r;
  return PagamentoIntegracaoModel(e_.empresaId.value_or(QString()), p);
}

QList<PagamentoTerminalModel> ConfiguracoesPagamentosScreen::filtrarTerminais() const {
  const QString busca = e_.busca.trimmed().toLower();
  QList<PagamentoTerminalModel> r;
  for (const PagamentoTerminalModel& t : e_.terminais) {
    if (!busca.isEmpty()) {
      const bool acha = t.apelido.toLower().contains(busca) || t.terminalIdExterno.toLower().contains(busca) ||
                        (t.serialNumber && t.serialNumber->toLower().contains(busca)) ||
                        (t.modelo && t.modelo->toLower().contains(busca));
      if (!acha) continue;
    }
    if (e_.filtroProvedor != QLatin1String("TODOS") && e_.filtroProvedor != PaymentProviderTypeTexto::nome(t.provider))
      continue;
    if (e_.filtroStatus == QLatin1String("ONLINE") && !cpmOnline(t)) continue;
    if (e_.filtroStatus == QLatin1String("OFFLINE") && cpmOnline(t)) continue;
    r << t;
  }
  return r;
}

void ConfiguracoesPagamentosScreen::sincronizarTerminais(PaymentProviderType p, bool silencioso) {
  const bool stone = p == PaymentProviderType::STONE;
  bool& flag = stone ? e_.sincronizandoStone : e_.sincronizandoMp;
  if (flag) return;
  const PagamentoIntegracaoModel integracao = integracaoOuNova(p);
  const QString credencial = stone ? integracao.stoneApiKey
                                   : (integracao.mpAccessToken.isEmpty() ? integracao.mpPublicKey : integracao.mpAccessToken);
  if (credencial.trimmed().isEmpty()) {
    if (!silencioso) stone ? abrirModalStone() : abrirModalMercadoPago();
    return;
  }
  flag = true;
  redesenhar();
  const QString empresa = e_.empresaId.value_or(QString());
  PagamentoProvedorContexto ctx;
  ctx.database = db();
  ctx.outbox = deps_.outbox;
  runInBackground<TerminalSyncResult>(
      this,
      [ctx, integracao, empresa, stone] {
        return stone ? StonePaymentService(ctx).sincronizarTerminaisDetalhado(integracao, empresa)
                     : MercadoPagoPaymentService(ctx).sincronizarTerminaisDetalhado(integracao, empresa);
      },
      [this, p, stone, silencioso, integracao, empresa](TerminalSyncResult r, std::exception_ptr erro) {
        if (erro) {
          r = {};
          r.errorMessage = describeException(erro);
        }
        std::optional<QString> falhaGravar;
        if (r.success && !r.terminals.isEmpty()) {
          try {
            OutboxPort* fila = deps_.outbox ? deps_.outbox : &SyncOutboxPort::padrao();
            PagamentoTerminalRepository(db(), fila).upsertBatch(empresa, p, r.terminals);
            if (!stone && !integracao.ativo) {
              PagamentoIntegracaoModel ligada = integracao;
              ligada.ativo = true;
              PagamentoIntegracaoRepository(db(), fila).save(ligada);
              e_.mercadoPago = ligada;
            }
          } catch (const std::exception& ex) {
            falhaGravar = QString::fromUtf8(ex.what());
          }
        }
        (stone ? e_.sincronizandoStone : e_.sincronizandoMp) = false;
        if (r.log && r.log->finishedAt)
          (stone ? e_.ultimaSyncStone : e_.ultimaSyncMp) = DateFormatter::formatDateTime(r.log->finishedAt->toLocalTime());
        carregarDados();
        if (silencioso) return;
        const QString nome = stone ? QStringLiteral("Stone") : QStringLiteral("Mercado Pago");
        if (falhaGravar)
          AppToast::error(this, QStringLiteral("As maquininhas foram lidas, mas não puderam ser gravadas."), *falhaGravar);
        else if (r.success)
          AppToast::success(this, QString::number(r.terminals.size()) + QStringLiteral(" maquininhas ") + nome +
                                      QStringLiteral(" sincronizadas com sucesso!"));
        else
          AppToast::error(this, PagamentoErroHelper::formatarErroSincronizacao(r.httpStatus, nome, r.errorMessage));
      });
}

void ConfiguracoesPagamentosScreen::vincularTerminalAoPdv(const PagamentoTerminalModel& t,
                                                           const std::optional<QString>& computadorId) {
  std::optional<ComputadorModel> alvo;
  try {
    db()->transaction([&](DatabaseTransaction& tx) {
      for (const ComputadorModel& c : e_.computadores) {
        if (c.maquininhaId != t.id || (computadorId && c.id == *computadorId)) continue;
        ComputadorModel livre = c;
        livre.maquininhaId = QString();
        FilialRepository::atualizarComputador(tx, livre);
      }
      if (computadorId) {
        for (const ComputadorModel& c : e_.computadores) {
          if (c.id != *computadorId) continue;
          ComputadorModel preso = c;
          preso.maquininhaId = t.id;
          preso.pagamentoIntegracaoId = t.integrationId;
          FilialRepository::atualizarComputador(tx, preso);
          alvo = preso;
        }
      }
      PagamentoTerminalRepository::setCaixaPadrao(tx, t.id, computadorId, t.provider);
    });
  } catch (const std::exception& ex) {
    AppToast::error(this, QStringLiteral("Erro ao vincular maquininha: ") + QString::fromUtf8(ex.what()));
    return;
  }
  // this installation's computer follows at once
  TerminalService& ts = TerminalService::instance();
  if (const auto atual = ts.computadorAtual()) {
    if (computadorId && atual->id == *computadorId) {
      ComputadorModel c = *atual;
      c.maquininhaId = t.id;
      ts.setComputadorAtual(c);
    } else if (!computadorId && atual->maquininhaId == t.id) {
      ComputadorModel c = *atual;
      c.maquininhaId = QString();
      ts.setComputadorAtual(c);
    }
  }
  carregarDados();
  if (!computadorId) {
    AppToast::info(this, QStringLiteral("Maquininha \"%1\" desvinculada e liberada.").arg(t.apelido));
    return;
  }
  QString nome = QStringLiteral("PDV");
  for (const ComputadorModel& c : e_.computadores)
    if (c.id == *computadorId) nome = c.nome;
  AppToast::success(this, QStringLiteral("Maquininha \"%1\" vinculada ao terminal \"%2\" com sucesso!").arg(t.apelido, nome));
}

void ConfiguracoesPagamentosScreen::removerTerminal(const QString& id) {
  try {
    PagamentoTerminalRepository(db(), deps_.outbox ? deps_.outbox : &SyncOutboxPort::padrao()).remove(id);
  } catch (const std::exception& ex) {
    Log::warn(QStringLiteral("[ConfigPagamentos] Erro ao remover maquininha: %1").arg(QString::fromUtf8(ex.what())));
    return;
  }
  carregarDados();
}

void ConfiguracoesPagamentosScreen::testarConexao(PaymentProviderType p) {
  PagamentoProvedorContexto ctx;
  ctx.database = db();
  ctx.outbox = deps_.outbox;
  if (p == PaymentProviderType::TEF) {
    if (e_.testandoTef) return;
    PagamentoIntegracaoModel tef = integracaoOuNova(p);
    if (tef.tefSolucao.isEmpty()) tef.tefSolucao = QStringLiteral("SITEF");
    e_.testandoTef = true;
    redesenhar();
    runInBackground<TefDiagnosticResult>(
        this, [tef] { return TefPagamentoService::instance().diagnosticarConexao(tef); },
        [this, tef](TefDiagnosticResult r, std::exception_ptr erro) {
          if (erro) {
            r = {};
            r.status = TefIntegrationStatus::erroComunicacao;
            r.mensagem = QStringLiteral("Erro inesperado no diagnóstico: ") + describeException(erro);
          }
          e_.testandoTef = false;
          e_.tefStatus = r.status;
          e_.ultimoTesteTef = cpmAgora();
          redesenhar();
          if (r.sucesso)
            AppToast::success(this, QStringLiteral("Conexão com o TEF (") + tef.tefSolucao + QStringLiteral(") confirmada: ") +
                                        r.mensagem);
          else
            AppToast::error(this, QStringLiteral("Falha no teste TEF (") + tef.tefSolucao + QStringLiteral("): ") + r.mensagem +
                                      (r.recomendacao ? QStringLiteral(" • ") + *r.recomendacao : QString()));
        });
    return;
  }
  const bool stone = p == PaymentProviderType::STONE;
  bool& flag = stone ? e_.testandoStone : e_.testandoMp;
  if (flag) return;
  const PagamentoIntegracaoModel integracao = integracaoOuNova(p);
  const QString credencial = stone ? integracao.stoneApiKey
                                   : (integracao.mpAccessToken.isEmpty() ? integracao.mpPublicKey : integracao.mpAccessToken);
  if (credencial.trimmed().isEmpty()) {
    stone ? abrirModalStone() : abrirModalMercadoPago();
    return;
  }
  flag = true;
  redesenhar();
  runInBackground<std::optional<PagamentoIntegracaoLogModel>>(
      this,
      [ctx, integracao, stone] {
        return stone ? StonePaymentService(ctx).testarConexaoDetalhado(integracao)
                     : MercadoPagoPaymentService(ctx).testarConexaoDetalhado(integracao);
      },
      [this, stone](std::optional<PagamentoIntegracaoLogModel> log, std::exception_ptr) {
        (stone ? e_.testandoStone : e_.testandoMp) = false;
        const bool ok = log && log->success;
        (stone ? e_.conexaoStone : e_.conexaoMp) = ok;
        if (log && log->finishedAt)
          (stone ? e_.ultimoTesteStone : e_.ultimoTesteMp) = DateFormatter::formatDateTime(log->finishedAt->toLocalTime());
        carregarDados();
        const QString nome = stone ? QStringLiteral("Stone") : QStringLiteral("Mercado Pago");
        if (ok) {
          AppToast::success(this, stone ? QStringLiteral("Stone: Conexão realizada com sucesso!")
                                        : QStringLiteral("Mercado Pago: Conectado com sucesso!"));
          return;
        }
        AppToast::error(this, PagamentoErroHelper::formatarErroConexao(log ? log->httpStatus : std::nullopt, nome,
                                                                       log && log->isTimeout(),
                                                                       log ? log->errorMessage : std::nullopt));
      });
}

void ConfiguracoesPagamentosScreen::abrirModalStone() {
  QPointer<ConfiguracoesPagamentosScreen> self(this);
  ModalConfigurarStoneDialog::show(this, {e_.stone, [self](const PagamentoIntegracaoModel&) {
                                             if (self) self->carregarDados();
                                           },
                                           db(), deps_.outbox});
}

void ConfiguracoesPagamentosScreen::abrirModalMercadoPago() {
  QPointer<ConfiguracoesPagamentosScreen> self(this);
  ModalConfigurarMercadoPagoDialog::show(this, {e_.mercadoPago, [self](const PagamentoIntegracaoModel&) {
                                                   if (self) self->carregarDados();
                                                 },
                                                 db(), deps_.outbox});
}

void ConfiguracoesPagamentosScreen::abrirModalTef() {
  QPointer<ConfiguracoesPagamentosScreen> self(this);
  ModalConfigurarTefDialog::show(this, {e_.tef, [self](const PagamentoIntegracaoModel&) {
                                          if (self) self->carregarDados();
                                        },
                                        db(), deps_.outbox});
}

void ConfiguracoesPagamentosScreen::abrirModalGerenciarPoint(const PagamentoTerminalModel& t) {
  QPointer<ConfiguracoesPagamentosScreen> self(this);
  ModalGerenciarPointDialog::Opcoes o;
  o.integracao = integracaoOuNova(PaymentProviderType::MERCADO_PAGO);
  o.terminal = t;
  o.aoRecarregar = [self] {
    if (self) self->carregarDados();
  };
  o.contexto.database = db();
  o.contexto.outbox = deps_.outbox;
  ModalGerenciarPointDialog::show(this, std::move(o));
}

QWidget* ConfiguracoesPagamentosScreen::barraFiltros() {
  QPointer<ConfiguracoesPagamentosScreen> self(this);
  auto* s = new QWidget();
  s->setObjectName(QStringLiteral("configPagamentosFiltros"));
  auto* l = new QHBoxLayout(s);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(10);
  auto* busca = new QLineEdit(e_.busca, s);
  busca->setObjectName(QStringLiteral("configPagamentosBusca"));
  busca->setPlaceholderText(QStringLiteral("Pesquisar terminais, ID, serial..."));
  QObject::connect(busca, &QLineEdit::textEdited, this, [self](const QString& t) {
    if (!self) return;
    self->e_.busca = t;
    self->redesenhar();
    // the redraw builds a new field: keep typing in it
    if (auto* novo = self->findChild<QLineEdit*>(QStringLiteral("configPagamentosBusca"))) {
      novo->setFocus();
      novo->setCursorPosition(novo->text().size());
    }
  });
  l->addWidget(busca, 1);
  auto filtro = [&](const char* nome, const QList<AppDropdownItem>& itens, const QString& atual,
                    QString ConfiguracoesPagamentosEstado::*campo) {
    AppDropdown::Options o;
    o.items = itens;
    o.value = atual;
    o.onChanged = [self, campo](const QVariant& v) {
      if (!self) return;
      self->e_.*campo = v.isValid() ? v.toString() : QStringLiteral("TODOS");
      self->redesenhar();
    };
    auto* d = new AppDropdown(o, s);
    d->setObjectName(QLatin1String(nome));
    l->addWidget(d);
  };
  filtro("configPagamentosFiltroProvedor",
         {{QStringLiteral("TODOS"), QStringLiteral("Todos os provedores"), {}},
          {QStringLiteral("STONE"), QStringLiteral("Stone / Ton"), {}},
          {QStringLiteral("MERCADO_PAGO"), QStringLiteral("Mercado Pago"), {}},
          {QStringLiteral("TEF"), QStringLiteral("TEF Multiadquirente"), {}}},
         e_.filtroProvedor, &ConfiguracoesPagamentosEstado::filtroProvedor);
  filtro("configPagamentosFiltroStatus",
         {{QStringLiteral("TODOS"), QStringLiteral("Todos os status"), {}},
          {QStringLiteral("ONLINE"), QStringLiteral("Online / Operacional"), {}},
          {QStringLiteral("OFFLINE"), QStringLiteral("Offline / Sem comunicação"), {}}},
         e_.filtroStatus, &ConfiguracoesPagamentosEstado::filtroStatus);
  l->addWidget(AppButton::secondary(QStringLiteral("Atualizar lista"), [self] {
    if (self) self->carregarDados();
  }, s));
  return s;
}

QWidget* ConfiguracoesPagamentosScreen::secaoProvedores() {
  auto* s = new QWidget();
  auto* l = new QVBoxLayout(s);
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(cpmRotulo(QStringLiteral("MAQUININHAS & TEF (PRESENCIAL NO PDV)"), "configPagamentosTitulo", s));
  l->addWidget(cpmRotulo(QStringLiteral("Configurações de maquininhas físicas (Smart POS, Bluetooth) e TEF para checkout "
                                        "rápido no PDV."),
                         "configPagamentosTexto", s, true));
  l->addWidget(cardProvedor(PaymentProviderType::STONE));
  l->addWidget(cardProvedor(PaymentProviderType::MERCADO_PAGO));
  l->addWidget(cardProvedor(PaymentProviderType::TEF));
  return s;
}

QWidget* ConfiguracoesPagamentosScreen::cardProvedor(PaymentProviderType p) {
  QPointer<ConfiguracoesPagamentosScreen> self(this);
  auto* card = new QFrame();
  card->setObjectName(QStringLiteral("configPagamentosProvedor_") + PaymentProviderTypeTexto::nome(p));
  card->setFrameShape(QFrame::StyledPanel);
  auto* l = new QHBoxLayout(card);
  auto* cab = new QVBoxLayout();
  QString nome, subtitulo;
  bool ativo = false, testando = false;
  QList<std::tuple<QString, QString, QString>> colunas;  // label, value, footer
  const auto conexao = [](const std::optional<bool>& c) {
    return c.value_or(true) ? QStringLiteral("● Conectado") : QStringLiteral("● Desconectado");
  };
  if (p == PaymentProviderType::STONE) {
    nome = QStringLiteral("Stone");
    subtitulo = e_.stone && e_.stone->ambiente == QLatin1String("SANDBOX") ? QStringLiteral("Ambiente: Sandbox")
                                                                           : QStringLiteral("Ambiente: Produção");
    ativo = e_.stoneAtivo;
    testando = e_.testandoStone;
    colunas << std::make_tuple(QStringLiteral("Merchant Code"),
                               mascararMerchant(e_.stone ? e_.stone->merchantCode : std::nullopt), QString())
            << std::make_tuple(QStringLiteral("ServiceRefererName"),
                               e_.stone ? e_.stone->serviceRefererName : QStringLiteral("BALCORA"), QString())
            << std::make_tuple(QStringLiteral("Última verificação"), e_.ultimoTesteStone.value_or(QStringLiteral("Nunca testado")),
                               conexao(e_.conexaoStone))
            << std::make_tuple(QStringLiteral("Última sincronização"),
                               e_.ultimaSyncStone.value_or(QStringLiteral("Nunca sincronizado")), QStringLiteral("● Concluída"));
  } else if (p == PaymentProviderType::MERCADO_PAGO) {
    nome = QStringLiteral("Mercado Pago");
    subtitulo = QStringLiteral("Ambiente: Produção");
    ativo = e_.mercadoPagoAtivo;
    testando = e_.testandoMp;
    const QString conta = e_.mercadoPago ? e_.mercadoPago->mpContaNome.value_or(QString()) : QString();
    const QString loja = e_.mercadoPago ? e_.mercadoPago->mpStoreId.value_or(QString()) : QString();
    colunas << std::make_tuple(QStringLiteral("Conta / Estabelecimento"),
                               conta.isEmpty() ? QStringLiteral("Conta não identificada") : conta, QString())
            << std::make_tuple(QStringLiteral("Store ID"), loja.isEmpty() ? QStringLiteral("Não informado") : loja, QString())
            << std::make_tuple(QStringLiteral("Última verificação"), e_.ultimoTesteMp.value_or(QStringLiteral("Nunca testado")),
                               conexao(e_.conexaoMp))
            << std::make_tuple(QStringLiteral("Última sincronização"),
                               e_.ultimaSyncMp.value_or(QStringLiteral("Nunca sincronizado")), QStringLiteral("● Concluída"));
  } else {
    nome = QStringLiteral("TEF Multiadquirente");
    const QString solucao = e_.tef ? e_.tef->tefSolucao : QString();
    subtitulo = QStringLiteral("Solução: ") + cpmRotuloTef(solucao) +
                QStringLiteral(" • Multiadquirente (Cielo, Rede, Getnet, PagBank, SafraPay, Sicredi, Stone e Vouchers)");
    ativo = e_.tefAtivo;
    testando = e_.testandoTef;
    const TefIntegrationStatus st = e_.tefStatus.value_or(e_.tef && e_.tef->ativo ? TefIntegrationStatus::aguardandoInstalacao
                                                                                  : TefIntegrationStatus::desabilitado);
    colunas << std::make_tuple(QStringLiteral("Terminal / Caixa"),
                               e_.tef ? e_.tef->tefNumeroTerminal : QStringLiteral("SE000001"), QString())
            << std::make_tuple(QStringLiteral("Comunicação"), cpmComunicacaoTef(solucao), QString())
            << std::make_tuple(QStringLiteral("Situação TEF"), e_.ultimoTesteTef.value_or(QStringLiteral("Aguardando verificação")),
                               TefIntegrationStatusTexto::rotulo(st));
  }
  cab->addWidget(cpmRotulo(nome, "provedorNome", card));
  cab->addWidget(cpmRotulo(subtitulo, "provedorSubtitulo", card, true));
  l->addLayout(cab, 1);
  for (const auto& [rotulo, valor, rodape] : colunas) {
    auto* c = new QVBoxLayout();
    c->addWidget(cpmRotulo(rotulo, "provedorColunaTitulo", card));
    auto* v = cpmRotulo(valor, "provedorColunaValor", card);
    v->setToolTip(valor);
    v->setMaximumWidth(150);
    c->addWidget(v);
    if (!rodape.isEmpty()) {
      auto* r = cpmRotulo(rodape, "provedorColunaRodape", card);
      QString cor = rodape.contains(QLatin1String("Desconectado")) ? QStringLiteral("#c62828") : QStringLiteral("#2e7d32");
      if (p == PaymentProviderType::TEF)
        cor = cpmCorTef(e_.tefStatus.value_or(e_.tef && e_.tef->ativo ? TefIntegrationStatus::aguardandoInstalacao
                                                                      : TefIntegrationStatus::desabilitado));
      r->setStyleSheet(QStringLiteral("color:%1;").arg(cor));
      c->addWidget(r);
    }
    l->addLayout(c);
  }
  auto* sw = new AppSwitch(
      ativo,
      [self, p](bool v) {
        if (!self) return;
        (p == PaymentProviderType::STONE          ? self->e_.stoneAtivo
         : p == PaymentProviderType::MERCADO_PAGO ? self->e_.mercadoPagoAtivo
                                                  : self->e_.tefAtivo) = v;
        self->redesenhar();
      },
      {}, QStringLiteral("Ativo"), QStringLiteral("Desativado"), card);
  sw->setObjectName(QStringLiteral("provedorSwitch"));
  l->addWidget(sw);
  auto* testar = AppButton::secondary(testando ? QStringLiteral("Testando...") : QStringLiteral("Testar conexão"), [self, p] {
    if (self) self->testarConexao(p);
  }, card);
  testar->setObjectName(QStringLiteral("provedorTestar"));
  testar->setEnabled(!testando);
  l->addWidget(testar);
  if (p == PaymentProviderType::TEF) {
    auto* conf = AppButton::primary(QStringLiteral("Configurar"), [self] {
      if (self) self->abrirModalTef();
    }, card);
    conf->setObjectName(QStringLiteral("provedorConfigurar"));
    l->addWidget(conf);
    return card;
  }
  const bool sincronizando = p == PaymentProviderType::STONE ? e_.sincronizandoStone : e_.sincronizandoMp;
  auto* sync = AppButton::secondary(sincronizando ? QStringLiteral("Sincronizando...") : QStringLiteral("Sincronizar terminais"),
                                    [self, p] {
                                      if (self) self->sincronizarTerminais(p);
                                    },
                                    card);
  sync->setObjectName(QStringLiteral("provedorSincronizar"));
  sync->setEnabled(!sincronizando);
  l->addWidget(sync);
  auto* mais = AppButton::secondary(QStringLiteral("⋮"), [self, p] {
    if (!self) return;
    p == PaymentProviderType::STONE ? self->abrirModalStone() : self->abrirModalMercadoPago();
  }, card);
  mais->setToolTip(QStringLiteral("Mais opções"));
  mais->setObjectName(QStringLiteral("provedorMaisOpcoes"));
  l->addWidget(mais);
  return card;
}

QWidget* ConfiguracoesPagamentosScreen::secaoTerminais() {
  auto* s = new QFrame();
  s->setObjectName(QStringLiteral("configPagamentosTerminais"));
  s->setFrameShape(QFrame::StyledPanel);
  s->setMinimumWidth(950);
  auto* l = new QVBoxLayout(s);
  l->addWidget(cpmRotulo(QStringLiteral("TERMINAIS DE PAGAMENTO"), "configPagamentosTitulo", s));
  l->addWidget(cpmRotulo(QStringLiteral("Todos os terminais sincronizados em uma única listagem"), "configPagamentosTexto", s));
  auto* cab = new QHBoxLayout();
  const QList<std::pair<QString, int>> colunas{{QStringLiteral("Terminal / Maquininha"), 3},
                                               {QStringLiteral("Provedor"), 2},
                                               {QStringLiteral("ID / Serial"), 2},
                                               {QStringLiteral("Modelo"), 2},
                                               {QStringLiteral("Terminal de Venda (PDV)"), 3},
                                               {QStringLiteral("Status"), 2},
                                               {QStringLiteral("Última comunicação"), 2},
                                               {QStringLiteral("Ações"), 1}};
  for (const auto& [t, peso] : colunas) cab->addWidget(cpmRotulo(t, "terminaisCabecalho", s), peso);
  l->addLayout(cab);
  const QList<PagamentoTerminalModel> lista = filtrarTerminais();
  if (lista.isEmpty()) {
    l->addWidget(cpmRotulo(QStringLiteral("Nenhum terminal cadastrado ou sincronizado."), "terminaisVazio", s));
    l->addWidget(cpmRotulo(QStringLiteral("Clique em \"Sincronizar terminais\" nos provedores acima para buscar maquininhas reais."),
                           "terminaisVazioDica", s));
  }
  for (const PagamentoTerminalModel& t : lista) l->addWidget(linhaTerminal(t));
  return s;
}

QWidget* ConfiguracoesPagamentosScreen::linhaTerminal(const PagamentoTerminalModel& t) {
  QPointer<ConfiguracoesPagamentosScreen> self(this);
  auto* row = new QFrame();
  row->setObjectName(QStringLiteral("terminalLinha_") + t.id);
  auto* l = new QHBoxLayout(row);
  l->setContentsMargins(0, 4, 0, 4);
  const ComputadorModel* dono = nullptr;
  for (const ComputadorModel& c : e_.computadores)
    if (!dono && c.maquininhaId == t.id) dono = &c;
  auto* c1 = new QVBoxLayout();
  c1->addWidget(cpmRotulo(t.apelido, "terminalApelido", row));
  auto* vinc = cpmRotulo(dono ? QStringLiteral("Vinculada a ") + dono->nome : QStringLiteral("Livre / Disponível"),
                         "terminalVinculo", row);
  if (dono) vinc->setStyleSheet(QStringLiteral("color:#2e7d32;"));
  c1->addWidget(vinc);
  l->addLayout(c1, 3);
  auto* prov = cpmRotulo(cpmNomeProvedor(t.provider), "terminalProvedor", row);
  prov->setStyleSheet(t.provider == PaymentProviderType::STONE
                          ? QStringLiteral("color:white;background:#00a868;padding:2px 6px;border-radius:4px;")
                      : t.provider == PaymentProviderType::MERCADO_PAGO
                          ? QStringLiteral("color:white;background:#009ee3;padding:2px 6px;border-radius:4px;")
                          : QStringLiteral("color:white;background:#546e7a;padding:2px 6px;border-radius:4px;"));
  prov->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
  l->addWidget(prov, 2, Qt::AlignLeft | Qt::AlignVCenter);
  auto* c3 = new QVBoxLayout();
  c3->addWidget(cpmRotulo(t.terminalIdExterno, "terminalIdExterno", row));
  c3->addWidget(cpmRotulo(t.serialNumber && !t.serialNumber->isEmpty() ? *t.serialNumber
                                                                        : QStringLiteral("SN-TML") + t.terminalIdExterno,
                          "terminalSerial", row));
  l->addLayout(c3, 2);
  QString modelo = t.modelo.value_or(QString());
  if (modelo.isEmpty())
    modelo = t.provider == PaymentProviderType::STONE          ? QStringLiteral("S920")
             : t.provider == PaymentProviderType::MERCADO_PAGO ? QStringLiteral("Point Smart")
                                                               : QStringLiteral("TEF");
  l->addWidget(cpmRotulo(modelo, "terminalModelo", row), 2);
  AppDropdown::Options o;
  o.hint = QStringLiteral("Não vinculado");
  o.items << AppDropdownItem{QVariant(), QStringLiteral("Nenhum (Livre)"), {}};
  for (const ComputadorModel& c : e_.computadores) {
    const bool outro = c.maquininhaId && !c.maquininhaId->isEmpty() && *c.maquininhaId != t.id;
    o.items << AppDropdownItem{c.id, c.nome + (outro ? QStringLiteral(" (em outro)") : QString()), {}};
  }
  o.value = dono ? QVariant(dono->id) : QVariant();
  o.onChanged = [self, t](const QVariant& v) {
    if (!self) return;
    // deferred: the binding reloads and rebuilds this very control
    const std::optional<QString> alvo = v.isValid() ? std::optional<QString>(v.toString()) : std::nullopt;
    QMetaObject::invokeMethod(self, [self, t, alvo] {
      if (self) self->vincularTerminalAoPdv(t, alvo);
    }, Qt::QueuedConnection);
  };
  auto* pdv = new AppDropdown(o, row);
  pdv->setObjectName(QStringLiteral("terminalPdv"));
  if (dono) pdv->setStyleSheet(QStringLiteral("QComboBox{border:1px solid #2e7d32;}"));
  l->addWidget(pdv, 3);
  auto* c6 = new QVBoxLayout();
  const bool online = cpmOnline(t);
  auto* st = cpmRotulo(online ? QStringLiteral("● Online") : QStringLiteral("● Offline"), "terminalStatus", row);
  st->setStyleSheet(online ? QStringLiteral("color:#2e7d32;") : QStringLiteral("color:#9e9e9e;"));
  c6->addWidget(st);
  QString uso;
  if (t.provider == PaymentProviderType::MERCADO_PAGO) {
    const QString modo = t.operatingMode.value_or(QString()).toUpper();
    uso = modo == QLatin1String("STANDALONE") ? QStringLiteral("Uso independente")
          : modo == QLatin1String("UNDEFINED") ? QStringLiteral("Modo indefinido")
                                               : QStringLiteral("Integrada ao PDV");
  } else {
    uso = online ? QStringLiteral("Operacional") : QStringLiteral("Sem comunicação");
  }
  c6->addWidget(cpmRotulo(uso, "terminalUso", row));
  l->addLayout(c6, 2);
  auto* c7 = new QVBoxLayout();
  c7->addWidget(cpmRotulo(t.ultimaVerificacao ? DateFormatter::formatDateTime(t.ultimaVerificacao->toLocalTime())
                                              : QStringLiteral("Sem registro"),
                          "terminalUltimaComunicacao", row));
  c7->addWidget(cpmRotulo(QStringLiteral("Sincronização"), "terminalLegenda", row));
  l->addLayout(c7, 2);
  auto* acoes = new QVBoxLayout();
  if (t.provider == PaymentProviderType::MERCADO_PAGO) {
    auto* b = AppButton::ghost(QString(), QStringLiteral("Gerenciar modo Point"), [self, t] {
      if (self) self->abrirModalGerenciarPoint(t);
    }, row);
    b->setObjectName(QStringLiteral("terminalGerenciarPoint"));
    acoes->addWidget(b);
  }
  if (dono) {
    auto* b = AppButton::ghost(QString(), QStringLiteral("Desvincular do PDV"), [self, t] {
      if (self) self->vincularTerminalAoPdv(t, std::nullopt);
    }, row);
    b->setObjectName(QStringLiteral("terminalDesvincular"));
    acoes->addWidget(b);
  }
  auto* rm = AppButton::ghost(QString(), QStringLiteral("Remover maquininha"), [self, id = t.id] {
    if (self) self->removerTerminal(id);
  }, row);
  rm->setObjectName(QStringLiteral("terminalRemover"));
  rm->setStyleSheet(QStringLiteral("color:#c62828;"));
  acoes->addWidget(rm);
  l->addLayout(acoes, 1);
  return row;
}

QWidget* ConfiguracoesPagamentosScreen::secaoLogs() {
  auto* s = new QFrame();
  s->setObjectName(QStringLiteral("configPagamentosLogs"));
  s->setFrameShape(QFrame::StyledPanel);
  auto* l = new QVBoxLayout(s);
  l->addWidget(cpmRotulo(QStringLiteral("ÚLTIMOS LOGS DE INTEGRAÇÃO"), "configPagamentosTitulo", s));
  l->addWidget(cpmRotulo(QStringLiteral("Histórico das comunicações com Stone e Mercado Pago"), "configPagamentosTexto", s));
  auto* cab = new QHBoxLayout();
  const QList<std::pair<QString, int>> colunas{{QStringLiteral("Data/Hora"), 2}, {QStringLiteral("Provedor"), 2},
                                               {QStringLiteral("Operação"), 2},  {QStringLiteral("Terminal"), 1},
                                               {QStringLiteral("Status"), 2},    {QStringLiteral("HTTP"), 1},
                                               {QStringLiteral("Duração"), 1},   {QStringLiteral("Mensagem"), 5}};
  for (const auto& [t, peso] : colunas) cab->addWidget(cpmRotulo(t, "logsCabecalho", s), peso);
  l->addLayout(cab);
  if (e_.logs.isEmpty()) l->addWidget(cpmRotulo(QStringLiteral("Nenhum log registrado ainda."), "logsVazio", s));
  for (const PagamentoIntegracaoLogModel& g : e_.logs) {
    auto* row = new QWidget(s);
    row->setObjectName(QStringLiteral("logLinha"));
    auto* r = new QHBoxLayout(row);
    r->setContentsMargins(0, 2, 0, 2);
    const QString prov = g.provider.toUpper();
    const QString op = g.operacao == QLatin1String("COBRANCA_POS")            ? QStringLiteral("Cobrança PDV")
                       : g.operacao == QLatin1String("SINCRONIZAR_TERMINAIS") ? QStringLiteral("Sincronizar terminais")
                       : g.operacao == QLatin1String("TESTAR_CONEXAO")        ? QStringLiteral("Testar conexão")
                                                                              : g.operacao;
    auto* st = cpmRotulo(g.success ? QStringLiteral("✓ Sucesso") : QStringLiteral("✗ Erro"), "logStatus", row);
    st->setStyleSheet(g.success ? QStringLiteral("color:#2e7d32;") : QStringLiteral("color:#c62828;"));
    auto* msg = cpmRotulo(mensagemLog(g), "logMensagem", row);
    msg->setToolTip(msg->text());
    msg->setMinimumWidth(1);
    r->addWidget(cpmRotulo(DateFormatter::formatDateTime(g.startedAt.toLocalTime(), true), "logData", row), 2);
    r->addWidget(cpmRotulo(prov == QLatin1String("STONE")          ? QStringLiteral("Stone")
                           : prov == QLatin1String("MERCADO_PAGO") ? QStringLiteral("Mercado Pago")
                                                                   : g.provider,
                           "logProvedor", row),
                 2);
    r->addWidget(cpmRotulo(op, "logOperacao", row), 2);
    r->addWidget(cpmRotulo(QStringLiteral("-"), "logTerminal", row), 1);
    r->addWidget(st, 2);
    r->addWidget(cpmRotulo(g.httpStatus && *g.httpStatus >= 1 ? QString::number(*g.httpStatus) : QStringLiteral("-"),
                           "logHttp", row),
                 1);
    r->addWidget(cpmRotulo(QString::number(g.durationMs.value_or(0)) + QStringLiteral(" ms"), "logDuracao", row), 1);
    r->addWidget(msg, 5);
    l->addWidget(row);
  }
  return s;
}
