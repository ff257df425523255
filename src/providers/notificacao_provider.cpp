#include "providers/notificacao_provider.h"

#include <algorithm>

#include "core/utils/clock.h"
#include "core/utils/log.h"
#include "core/utils/run_in_background.h"
#include "services/auth/guarda_de_acesso.h"

namespace {
QMap<QString, int> contadoresZerados() {
  return {{QStringLiteral("todas"), 0}, {QStringLiteral("naoLidas"), 0}, {QStringLiteral("lidas"), 0}};
}

// The categories follow the rights of the user as stored now, not of the record the login
// handed over: a grant taken away hides its notifications at the next read, the bell's count
// included. A user gone, deactivated or no longer the one logged in reads nothing; with nobody
// logged in (the program's own work) the record handed over is judged.
std::optional<UsuarioModel> leitor(const NotificacaoRepository& repo, const UsuarioModel& doContexto) {
  GuardaDeAcesso::Sessao s = GuardaDeAcesso::sessao(repo.db());
  if (!s.logado) return doContexto;
  if (!s.usuario || s.usuario->id != doContexto.id) return std::nullopt;
  return std::move(s.usuario);
}
}  // namespace

NotificacaoProvider::NotificacaoProvider(std::shared_ptr<NotificacaoRepository> repository, Varredura varredura,
                                         ResolverUsuario resolver, Clock* clock, QObject* parent)
    : AppStateHolder(parent),
      repository_(repository ? std::move(repository) : std::make_shared<NotificacaoRepository>()),
      varredura_(std::move(varredura)),
      resolver_(std::move(resolver)),
      clock_(clock),
      contadores_(contadoresZerados()) {}

NotificacaoProvider::~NotificacaoProvider() = default;

QDateTime NotificacaoProvider::agora() const {
  return (clock_ ? clock_->now() : QDateTime::currentDateTimeUtc()).toLocalTime();
}

std::optional<NotificacaoProvider::Contexto> NotificacaoProvider::contexto() const {
  if (!contextoCompleto()) return std::nullopt;
  return Contexto{empresaId_, filialId_, terminalId_, *usuario_};
}

void NotificacaoProvider::inicializar(int intervaloMs) {
  if (timer_) {
    timer_->stop();
    timer_->deleteLater();
  }
  timer_ = new QTimer(this);
  timer_->setInterval(intervaloMs);
  connect(timer_, &QTimer::timeout, this, [this] {
    if (contextoCompleto()) atualizarSilencioso();
  });
  timer_->start();
}

void NotificacaoProvider::dispose() {
  if (timer_) timer_->stop();
}

void NotificacaoProvider::sincronizarContexto(const QString& empresaId, const std::optional<QString>& filialId,
                                              const std::optional<QString>& terminalId, const QString& usuarioId) {
  std::optional<UsuarioModel> usuario = resolver_ ? resolver_(usuarioId) : std::nullopt;
  if (!usuario) {
    Log::warn(QStringLiteral("[NotificacaoProvider] Usuário \"%1\" não encontrado; notificações não carregadas.")
                  .arg(usuarioId));
    return;
  }
  sincronizarContexto(empresaId, filialId, terminalId, *usuario);
}

void NotificacaoProvider::sincronizarContexto(const QString& empresaId, const std::optional<QString>& filialId,
                                              const std::optional<QString>& terminalId, const UsuarioModel& usuario,
                                              Feito feito) {
  const bool mudou = empresaId != empresaId_ || !usuario_ || usuario_->id != usuario.id;
  empresaId_ = empresaId;
  filialId_ = filialId;
  terminalId_ = terminalId;
  usuario_ = usuario;
  if (mudou) {
    notificacoes_.clear();
    naoLidas_ = 0;
    contadores_ = contadoresZerados();
    emit changed();
  }
  if (empresaId.isEmpty()) {
    if (feito) feito();
    return;
  }
  const Varredura varredura = varredura_;
  runInBackground<bool>(
      this,
      [varredura, empresaId, filialId, terminalId] {
        if (varredura) varredura(empresaId, filialId, terminalId);
        return true;
      },
      [this, feito](bool, std::exception_ptr) { carregarNotificacoes(false, {}, feito); });
}

void NotificacaoProvider::carregarNotificacoes(bool apenasNaoLidas, const FiltroNotificacoes& filtro, Feito feito) {
  const auto ctx = contexto();
  if (!ctx) {
    if (feito) feito();
    return;
  }
  carregando_ = true;
  // loads overlap when filters change quickly; only the latest one's answer is shown
  const quint64 esta = ++ultimaCarga_;
  emit changed();
  struct Carga {
    std::optional<QList<NotificacaoModel>> lista;
    std::optional<QMap<QString, int>> contadores;
    QString erro;
  };
  const auto repo = repository_;
  runInBackground<Carga>(
      this,
      [repo, c = *ctx, apenasNaoLidas, filtro] {
        Carga carga;
        try {
          const std::optional<UsuarioModel> u = leitor(*repo, c.usuario);
          if (!u) {
            carga.lista = QList<NotificacaoModel>{};
            carga.contadores = contadoresZerados();
            return carga;
          }
          carga.lista =
              repo->listarParaUsuario(c.empresaId, c.filialId, c.terminalId, *u, kLimite, apenasNaoLidas, filtro);
          carga.contadores = repo->obterContadores(c.empresaId, c.filialId, c.terminalId, *u);
        } catch (const std::exception& e) {
          carga.erro = QString::fromUtf8(e.what());
        } catch (...) {
          carga.erro = QStringLiteral("erro desconhecido");
        }
        return carga;
      },
      [this, feito, esta](Carga carga, std::exception_ptr erro) {
        if (esta != ultimaCarga_) {
          if (feito) feito();
          return;
        }
        // what was read before an error stays: the list may be new while the counters are old
        if (carga.lista) notificacoes_ = *carga.lista;
        if (carga.contadores) {
          contadores_ = *carga.contadores;
          naoLidas_ = contadores_.value(QStringLiteral("naoLidas"), 0);
        }
        if (erro) carga.erro = describeException(erro);
        if (!carga.erro.isEmpty())
          Log::warn(QStringLiteral("[NotificacaoProvider] Erro ao carregar notificações: ") + carga.erro);
        carregando_ = false;
        emit changed();
        if (feito) feito();
      });
}

void NotificacaoProvider::atualizarSilencioso(Feito feito) {
  const auto ctx = contexto();
  if (!ctx) {
    if (feito) feito();
    return;
  }
  const auto repo = repository_;
  const Varredura varredura = varredura_;
  runInBackground<int>(
      this,
      [repo, varredura, c = *ctx] {
        if (varredura) varredura(c.empresaId, c.filialId, c.terminalId);
        const std::optional<UsuarioModel> u = leitor(*repo, c.usuario);
        return u ? repo->contarNaoLidas(c.empresaId, c.filialId, c.terminalId, *u) : 0;
      },
      [this, feito](int contagem, std::exception_ptr erro) {
        // a refresh never fails aloud
        if (erro || contagem == naoLidas_) {
          if (feito) feito();
          return;
        }
        naoLidas_ = contagem;
        carregarNotificacoes(false, {}, feito);
      });
}

void NotificacaoProvider::marcarComoLida(const QString& id, Feito feito) {
  const auto ctx = contexto();
  if (!ctx) {
    if (feito) feito();
    return;
  }
  const auto repo = repository_;
  runInBackground<bool>(
      this,
      [repo, empresa = ctx->empresaId, id, usuarioId = ctx->usuario.id] {
        repo->marcarComoLida(empresa, id, usuarioId);
        return true;
      },
      [this, id, feito](bool, std::exception_ptr erro) {
        if (erro) {
          Log::warn(QStringLiteral("[NotificacaoProvider] Erro ao marcar como lida: ") + describeException(erro));
          emit falhaAoMarcar(QStringLiteral("Não foi possível marcar a notificação como lida. Tente novamente."));
        } else {
          auto it = std::find_if(notificacoes_.begin(), notificacoes_.end(),
                                 [&](const NotificacaoModel& n) { return n.id == id; });
          if (it != notificacoes_.end() && !it->lida) {
            *it = it->copyWith({.lida = true, .lidaEm = agora()});
            naoLidas_ = std::clamp(naoLidas_ - 1, 0, 9999);
            contadores_[QStringLiteral("naoLidas")] = naoLidas_;
            contadores_[QStringLiteral("lidas")] = contadores_.value(QStringLiteral("lidas"), 0) + 1;
            emit changed();
          }
        }
        if (feito) feito();
      });
}

void NotificacaoProvider::marcarTodasComoLidas(Feito feito) {
  const auto ctx = contexto();
  if (!ctx) {
    if (feito) feito();
    return;
  }
  const auto repo = repository_;
  runInBackground<bool>(
      this,
      [repo, c = *ctx] {
        // only what the user may see now is marked
        if (const std::optional<UsuarioModel> u = leitor(*repo, c.usuario))
          repo->marcarTodasComoLidas(c.empresaId, c.filialId, c.terminalId, *u);
        return true;
      },
      [this, feito](bool, std::exception_ptr erro) {
        if (erro) {
          Log::warn(QStringLiteral("[NotificacaoProvider] Erro ao marcar todas como lidas: ") +
                    describeException(erro));
          emit falhaAoMarcar(QStringLiteral("Não foi possível marcar as notificações como lidas. Tente novamente."));
        } else {
          const QDateTime agoraLocal = agora();
          for (auto& n : notificacoes_) n = n.copyWith({.lida = true, .lidaEm = agoraLocal});
          naoLidas_ = 0;
          contadores_[QStringLiteral("naoLidas")] = 0;
          contadores_[QStringLiteral("lidas")] = contadores_.value(QStringLiteral("todas"), 0);
          emit changed();
        }
        if (feito) feito();
      });
}

QString NotificacaoProvider::mensagemAcessoRestrito(const QString& nomeUsuario) {
  const QString nome = nomeUsuario.trimmed().isEmpty() ? QStringLiteral("Atual") : nomeUsuario;
  return QStringLiteral("O usuário \"") + nome +
         QStringLiteral("\" não possui permissão para acessar esta funcionalidade.");
}

void NotificacaoProvider::executarAcaoContextual(const Aviso& avisar,
                                                 const std::function<bool(const QString&)>& podeAcessar,
                                                 const std::function<void(const QString&)>& navegar,
                                                 const NotificacaoModel& notificacao) {
  const QString rota = notificacao.acaoRota.value_or(QString()).trimmed();
  if (rota.isEmpty()) return;
  if (!podeAcessar || !podeAcessar(rota)) {
    if (avisar)
      avisar(QStringLiteral("Acesso Restrito"), mensagemAcessoRestrito(usuario_ ? usuario_->nome : QString()));
    return;
  }
  marcarComoLida(notificacao.id, [navegar, rota] {
    if (navegar) navegar(rota);
  });
}
