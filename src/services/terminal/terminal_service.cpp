/*
 * Ties this installation to one terminal row, keeps a copy of that row in memory and merges the
 * central server's terminal list into the local rows. identificar finds or creates the row, stores
 * it as current and reports telemetry; the other methods then work from that copy. The device id,
 * the current row and the initialised flag are shared under mutex_, which is released before
 * `changed` is emitted. Identification should come before the merge, which takes its company,
 * store and own device id from it and otherwise falls back to default ids.
 */
#include "services/terminal/terminal_service.h"

#include <QRegularExpression>

#include "core/audit/audit_context.h"
#include "core/constants/app_version.h"
#include "core/database/database_helper.h"
#include "core/database/escopo_de_operacao.h"
#include "core/database/migrations/database_migrations.h"
#include "core/utils/log.h"
#include "core/utils/uuid_util.h"
#include "platform/computador_local.h"
#include "repositories/filial_repository.h"
#include "services/auth/guarda_de_acesso.h"
#include "services/sync_service/dispositivo_local.h"
#include "services/sync_service/sync_service.h"

namespace {

// Company for a new row when nothing else names one: no head office and no id given in
// identificar, or no current terminal in aplicarTerminaisRemotos.
const QString kEmpresaPadraoTerminal = QStringLiteral("empresa-principal");
// the head office the schema seeds
const QString kFilialPadraoTerminal = QStringLiteral("filial-matriz");

// A missing key, a null and a blank value all come out as empty text, so callers need only one
// check.
QString textoDaLinhaServidor(const QVariantMap& m, const char* chave) {
  const QVariant v = m.value(QLatin1String(chave));
  return v.isNull() ? QString() : v.toString().trimmed();
}

bool ehPlaceholderServidor(const QString& chave) {
  return chave == QLatin1String("DEVICE-001") || chave == QLatin1String("DEVICE-DEFAULT-001");
}

std::optional<QString> naoVazio(const QString& s) { return s.isEmpty() ? std::nullopt : std::optional<QString>(s); }

}  // namespace

// The static is initialised once even if threads race for it. The object is never deleted, so the
// `this` held by the printing source stays valid. A service built directly doesn't replace that
// source unless asked to.
TerminalService& TerminalService::instance() {
  static TerminalService* service = [] {
    auto* s = new TerminalService();
    s->instalarComoFonteImpressao();
    return s;
  }();
  return *service;
}

// Fills each dependency left empty, so the methods call them without checking. The defaults reach
// the database and synchronisation singletons only when called, not during construction.
TerminalService::TerminalService(Dependencias deps, QObject* parent) : QObject(parent), deps_(std::move(deps)) {
  if (!deps_.database) deps_.database = [] { return DatabaseHelper::instance().database(); };
  if (!deps_.terminaisRemotos) deps_.terminaisRemotos = [] { return SyncService::instance().obterTerminaisSaaS(); };
  if (!deps_.deviceId) {
    deps_.deviceId = [](const std::shared_ptr<Database>& db) {
      return DispositivoLocal::obterOuCriar(db, {}, DispositivoLocal::NovoId::v7);
    };
  }
}

std::shared_ptr<Database> TerminalService::db() const { return deps_.database(); }

// Characters outside the set are dropped, not converted: "Loja-São 2" gives "LOJA-SO2". A host
// name made only of such characters gives an empty label, and then no suffix is added to the
// terminal's name.
QString TerminalService::etiquetaHost(const QString& host) {
  static const QRegularExpression foraDaEtiqueta(QStringLiteral("[^a-zA-Z0-9_-]"));
  QString t = host;
  return t.remove(foraDaEtiqueta).toUpper();
}

// Returns a copy taken under the lock; it doesn't follow later changes.
std::optional<ComputadorModel> TerminalService::computadorAtual() const {
  std::lock_guard lock(mutex_);
  return atual_;
}

std::optional<QString> TerminalService::deviceId() const {
  std::lock_guard lock(mutex_);
  return deviceId_;
}

bool TerminalService::inicializado() const {
  std::lock_guard lock(mutex_);
  return inicializado_;
}

// The inner block ends the lock before the signal: a directly connected slot usually calls
// computadorAtual, which takes the same mutex.
void TerminalService::definirAtual(std::optional<ComputadorModel> c) {
  {
    std::lock_guard lock(mutex_);
    atual_ = std::move(c);
  }
  emit changed();
}

// Runs on the calling thread, and `done` is called even when identification failed and was logged;
// inicializado() tells the two apart.
void TerminalService::inicializar(std::function<void()> done) {
  identificar();
  if (done) done();
}

// Tries four ways in turn and stops at the first that gives a row: the device id, the host name
// among rows without a device, a free row of the head office, and a new row. atual_ is set only
// after that, so an exception on the way leaves it and inicializado_ as they were.
void TerminalService::identificar(const QString& empresaId) {
  // this computer claims its own row, whoever is logged in
  const EscopoDeOperacao propria = EscopoDeOperacao::sistema(QStringLiteral("identificação do terminal"));
  try {
    auto database = db();
    DatabaseMigrations::garantirEstruturaTerminaisEControleFiscal(*database);
    FilialRepository repo(database);

    const QString host = ComputadorLocal::nomeHost().trimmed();
    const QString etiqueta = etiquetaHost(host);
    const QString sufixo = etiqueta.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(etiqueta);

    // per machine: on a server database every terminal reads the same settings table
    const QString device = deps_.deviceId(database).toLower();
    {
      std::lock_guard lock(mutex_);
      deviceId_ = device;
    }

    // the company, once known (given, or the logged-in user's): on a server shared by several
    // companies a host name never reaches another company's terminal
    QString empresaConhecida = empresaId.trimmed();
    if (empresaConhecida.isEmpty()) empresaConhecida = AuditContext::current().empresaId().value_or(QString());

    std::optional<ComputadorModel> reivindicado = repo.obterComputadorPorDeviceId(device);
    // The row is already this machine's, but it is written again so that a renamed computer
    // updates its host name.
    if (reivindicado) {
      ComputadorModel::Alteracoes a;
      a.deviceId = device;
      a.hostname = host;
      reivindicado = reivindicado->copyWith(a);
      repo.atualizarComputador(*reivindicado);
    } else if (!host.isEmpty()) {
      // by host name only a row registered before its machine first started: tills cloned from
      // one disk image share a host name, and a row another device holds stays that device's
      for (const ComputadorModel& c : repo.listarTodosComputadores()) {
        // An unknown company on either side lets the row through; only two known and different
        // companies rule it out.
        const bool daEmpresa =
            empresaConhecida.isEmpty() || c.empresaId.trimmed().isEmpty() || c.empresaId.trimmed() == empresaConhecida;
        if (!daEmpresa || !c.semDispositivo() || !c.hostname || c.hostname->trimmed().toLower() != host.toLower())
          continue;
        ComputadorModel::Alteracoes a;
        a.deviceId = device;
        a.hostname = host;
        const ComputadorModel candidato = c.copyWith(a);
        // A false return means the row wasn't claimed, so the search goes on with the next one
        // instead of adopting it.
        if (repo.reivindicarComputadorSemDispositivo(candidato)) {
          reivindicado = candidato;
          break;
        }
      }
    }

    if (!reivindicado) {
      const auto matriz = repo.getMatriz(empresaId);
      QString empresa = matriz ? matriz->empresaId : empresaId;
      if (empresa.isEmpty()) empresa = kEmpresaPadraoTerminal;
      const QString filial = matriz ? matriz->id : kFilialPadraoTerminal;
      const QList<ComputadorModel> daLoja = repo.listarComputadores(filial);
      for (const ComputadorModel& c : daLoja) {
        // Free here means neither a device nor a host name: a row that carries a host name is left
        // for the machine of that name.
        if (!c.semDispositivo() || (c.hostname && !c.hostname->isEmpty())) continue;
        ComputadorModel::Alteracoes a;
        a.deviceId = device;
        a.hostname = host;
        // A name that already has a parenthesis isn't labelled again. With host "pdv loja#1",
        // "Caixa 01" becomes "Caixa 01 (PDVLOJA1)".
        if (!c.nome.contains(QLatin1Char('('))) a.nome = c.nome + sufixo;
        const ComputadorModel candidato = c.copyWith(a);
        // another computer may have claimed it since the list was read
        if (repo.reivindicarComputadorLivre(candidato)) {
          reivindicado = candidato;
          break;
        }
      }
      if (!reivindicado) {
        // Numbered from the count of the store's rows, padded to two digits: with 2 rows the new
        // one is "Caixa 03" plus the suffix, with 120 it is "Caixa 121".
        ComputadorModel novo(empresa, filial,
                             QStringLiteral("Caixa %1").arg(daLoja.size() + 1, 2, 10, QLatin1Char('0')) + sufixo);
        novo.descricao = QStringLiteral("Terminal PDV configurado automaticamente");
        novo.tipo = QStringLiteral("PDV");
        novo.deviceId = device;
        novo.hostname = host;
        novo.sistemaOperacional = ComputadorLocal::sistemaOperacional();
        novo.ativo = true;
        novo.atualizadoEm = novo.criadoEm;
        repo.adicionarComputador(novo);
        reivindicado = novo;
      }
    }

    {
      std::lock_guard lock(mutex_);
      atual_ = reivindicado;
    }
    // Must follow the assignment of atual_, since it reads the current terminal and does nothing
    // without one. It locks the mutex itself, so the block above has to be closed first.
    atualizarTelemetriaLocal(ComputadorLocal::nomeHost());
    {
      std::lock_guard lock(mutex_);
      // Reached even when telemetry failed, because that method catches its own exceptions: having
      // a row is what counts as initialised.
      inicializado_ = true;
    }
    // When telemetry succeeded, definirAtual has already emitted once, so slots must cope with two
    // signals for one identification.
    emit changed();
  } catch (const std::exception& e) {
    Log::error(
        QStringLiteral("[TerminalService] Erro ao inicializar terminal local: %1").arg(QString::fromUtf8(e.what())));
  }
}

void TerminalService::atualizarTelemetriaLocal(const QString& host) {
  const auto c = computadorAtual();
  if (!c) return;
  const EscopoDeOperacao propria = EscopoDeOperacao::sistema(QStringLiteral("telemetria do terminal"));
  try {
    FilialRepository repo(db());
    repo.atualizarTelemetria(c->id, ComputadorLocal::sistemaOperacional(), QStringLiteral("SINCRONIZADO"),
                             AppVersion::version(), ComputadorLocal::enderecoIpLocal(), host);
    // Reads the row back so the copy in memory carries the columns just written. If the write
    // throws, the row claimed earlier stays current.
    definirAtual(repo.obterComputadorPorId(c->id));
  } catch (const std::exception& e) {
    Log::warn(
        QStringLiteral("[TerminalService] Falha ao coletar telemetria local: %1").arg(QString::fromUtf8(e.what())));
  }
}

// The second read has no catch here, while identificar logs its own errors.
void TerminalService::recarregar() {
  const auto c = computadorAtual();
  if (!c) {
    identificar();
    return;
  }
  definirAtual(FilialRepository(db()).obterComputadorPorId(c->id));
}

// Goes from the strongest evidence to the weakest: row id, device id, then host name.
bool TerminalService::isEsteComputador(const ComputadorModel& computador) const {
  const auto c = computadorAtual();
  if (c && c->id == computador.id) return true;
  const auto device = deviceId();
  if (device && computador.deviceId && *computador.deviceId == *device) return true;
  // the host name only speaks for a row no device holds: tills made from one disk image share it
  if (computador.deviceId && !computador.deviceId->trimmed().isEmpty()) return false;
  if (computador.hostname && !computador.hostname->isEmpty()) {
    return computador.hostname->trimmed().toLower() == ComputadorLocal::nomeHost().trimmed().toLower();
  }
  return false;
}

void TerminalService::setComputadorAtual(std::optional<ComputadorModel> computador) {
  definirAtual(std::move(computador));
}

void TerminalService::salvarConfiguracoesTerminal(const ComputadorModel& computador) {
  const auto ato = GuardaDeAcesso::exigirGestaoDaEmpresa(QStringLiteral("configurar terminais"), db());
  // Written before the copy in memory changes: if the write throws, atual_ and the screens keep
  // the old row.
  FilialRepository(db()).atualizarComputador(computador);
  const auto c = computadorAtual();
  if (c && c->id == computador.id) definirAtual(computador);
}

// Touches only the copy in memory, so the row must already be saved. Another terminal's row
// changes nothing and emits no signal.
void TerminalService::aplicarComputadorSalvo(const ComputadorModel& computador) {
  const auto c = computadorAtual();
  if (c && c->id == computador.id) definirAtual(computador);
}

void TerminalService::sincronizarTerminaisRemotos() {
  QList<QVariantMap> remotos;
  try {
    remotos = deps_.terminaisRemotos();
  } catch (const std::exception& e) {
    Log::error(
        QStringLiteral("[TerminalService] Erro ao sincronizar terminais remotos: %1").arg(QString::fromUtf8(e.what())));
    // A failed request ends here and the local rows stay untouched, as they do for an empty
    // answer.
    return;
  }
  aplicarTerminaisRemotos(remotos);
}

// Each remote entry is skipped, refreshes the telemetry of a known row or adds a new row; local
// rows absent from the list are left as they are. An exception ends the loop, so the remaining
// entries aren't handled and `changed` isn't emitted.
void TerminalService::aplicarTerminaisRemotos(const QList<QVariantMap>& remotos) {
  try {
    if (remotos.isEmpty()) return;
    // the server's list of this company's computers, kept as it answered
    const EscopoDeOperacao proprio = EscopoDeOperacao::sistema(QStringLiteral("terminais do servidor"));
    FilialRepository repo(db());
    QList<ComputadorModel> locais = repo.listarTodosComputadores();
    const auto atual = computadorAtual();
    const QString empresa = atual ? atual->empresaId : kEmpresaPadraoTerminal;
    const QString filial = atual ? atual->filialId : kFilialPadraoTerminal;
    const QString meu = deviceId().value_or(QString());

    for (const QVariantMap& r : remotos) {
      QString chave = textoDaLinhaServidor(r, "device_id");
      if (chave.isEmpty()) chave = textoDaLinhaServidor(r, "id");
      // This computer's own entry is skipped because atualizarTelemetriaLocal reports its state
      // first hand.
      if (chave.isEmpty() || ehPlaceholderServidor(chave) || chave.compare(meu, Qt::CaseInsensitive) == 0) continue;

      // the exact device first; a host name only when it is the whole key
      const ComputadorModel* achado = nullptr;
      for (const ComputadorModel& c : locais) {
        if (c.deviceId && *c.deviceId == chave) {
          achado = &c;
          break;
        }
      }
      // A separate pass, so a host name match early in the list can't win over a device match
      // further down.
      if (!achado) {
        for (const ComputadorModel& c : locais) {
          if (c.hostname && !c.hostname->trimmed().isEmpty() &&
              c.hostname->trimmed().compare(chave, Qt::CaseInsensitive) == 0) {
            achado = &c;
            break;
          }
        }
      }

      QString nome = textoDaLinhaServidor(r, "nome");
      if (nome.isEmpty()) nome = textoDaLinhaServidor(r, "name");
      if (nome.isEmpty()) nome = QStringLiteral("Caixa Remoto");
      // No status key counts as active, but a key that is null or blank gives empty text and so
      // counts as inactive.
      const QString status =
          r.contains(QStringLiteral("status")) ? textoDaLinhaServidor(r, "status") : QStringLiteral("ACTIVE");
      const bool ativo = status.toUpper() == QLatin1String("ACTIVE");
      // unknown values stay empty rather than guessed
      const std::optional<QString> plataforma = naoVazio(textoDaLinhaServidor(r, "platform"));
      const std::optional<QString> versao = naoVazio(textoDaLinhaServidor(r, "app_version"));

      if (achado) {
        // A known row gets only telemetry; its local name, store and `ativo` aren't taken from the
        // server.
        repo.atualizarTelemetria(achado->id, plataforma,
                                 ativo ? QStringLiteral("SINCRONIZADO") : QStringLiteral("OFFLINE"), versao);
        continue;
      }
      ComputadorModel novo(empresa, filial, nome);
      novo.descricao = QStringLiteral("Terminal Remoto da Rede / Nuvem");
      novo.tipo = QStringLiteral("PDV");
      novo.deviceId = chave;
      novo.hostname = nome;
      novo.sistemaOperacional = plataforma;
      novo.versaoApp = versao;
      novo.ativo = ativo;
      novo.syncStatus = QStringLiteral("SINCRONIZADO");
      // A readable date is used, a present but unreadable or null one leaves the field unset, and
      // only a missing key takes the current time.
      if (r.contains(QStringLiteral("last_seen_at"))) {
        const QDateTime visto = QDateTime::fromString(textoDaLinhaServidor(r, "last_seen_at"), Qt::ISODateWithMs);
        if (visto.isValid()) novo.ultimaComunicacao = visto;
      } else {
        novo.ultimaComunicacao = QDateTime::currentDateTime();
      }
      repo.adicionarComputador(novo);
      // Appending may move the list's elements, so `achado`, which points into it, must not be
      // used after this; each turn of the loop looks it up again.
      locais.append(novo);  // a key listed twice makes one row
    }
    // Emitted once for the whole list, even when all its entries were skipped.
    emit changed();
  } catch (const std::exception& e) {
    Log::error(
        QStringLiteral("[TerminalService] Erro ao sincronizar terminais remotos: %1").arg(QString::fromUtf8(e.what())));
  }
}

// Replaces whatever source was installed before. The lambda holds a bare `this`, so the service
// must outlive its use as the source.
void TerminalService::instalarComoFonteImpressao() {
  TerminalAtual::setFonteImpressao([this] { return impressaoAtual(); });
}

// All values come from one copy of the row, so a change made meanwhile can't mix two states. The
// two switches are set whenever there is a current terminal, which keeps "off" distinct from "no
// terminal".
std::optional<TerminalImpressao> TerminalService::impressaoAtual() const {
  const auto c = computadorAtual();
  if (!c) return std::nullopt;
  TerminalImpressao t;
  t.impressoraComprovante = c->impressoraComprovante;
  t.tamanhoPapel = c->tamanhoPapel;
  t.imprimirAutomatico = c->imprimirAutomatico;
  t.cortarPapel = c->cortarPapel;
  t.viasImpressao = c->viasImpressao;
  return t;
}
