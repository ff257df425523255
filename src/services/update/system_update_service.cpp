/*
 * Keeps the application up to date: it asks a server for a newer version, downloads and verifies
 * the package, and hands it to an external script just before the program exits. The anonymous
 * namespace holds the blocking work (database, HTTP, files), which runs mostly in worker lambdas
 * on a Snapshot, while completion callbacks change estado_ and announce it through notificar. A
 * package arrives either through prepararEmSegundoPlano after a check or through
 * executarAtualizacaoCompleta, and both paths pass conferir before dispararInstalador may use the
 * file. dispararInstalador leaves a marker in the database, and inicializar reads it at the next
 * start to tell whether the installation took effect.
 */
#include "services/update/system_update_service.h"

#include "core/constants/app_version.h"
#include "core/database/database_helper.h"
#include "core/database/escopo_de_operacao.h"
#include "core/database/interfaces/database_executor.h"
#include "core/security/verificacao_pacote.h"
#include "core/storage/owner_only.h"
#include "core/utils/log.h"
#include "core/utils/mask_utils.h"
#include "core/utils/run_in_background.h"
#include "platform/http_download.h"
#include "platform/http_fetch.h"
#include "repositories/configuracao_repository.h"
#include "services/fiscal/fiscal_queue_service.h"
#include "services/update/updater_script.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QStorageInfo>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

#include <nlohmann/json.hpp>

#include <atomic>
#include <memory>
#include <stdexcept>

namespace {

using Json = nlohmann::ordered_json;

const QString kTag = QStringLiteral("[ATUALIZAÇÃO] ");
// Raised at each state reset. The delayed exit in dispararInstalador compares the value it
// captured with the current one and does nothing if they differ.
std::atomic<int> gGeracao{0};
// Id of the single configuration row used here. It is written with UPDATE, so if the row is
// missing nothing is stored and no row is created.
const QString kConfigId = QStringLiteral("config_padrao");
const QString kTabelaConfig = QStringLiteral("sistema_atualizacao_config");
const QString kTabelaHistorico = QStringLiteral("sistema_versoes_historico");
// The publisher's Ed25519 key; a setting may name another.
const QString kChavePublicaPadrao = QStringLiteral("XWzosx9FZkNA1vh7i+KDIQnpap1fvntLlenynR+82Nk=");
// Size of this build's own package, recorded with the version's base history row.
constexpr qint64 kTamanhoPacoteBuild = 44545219;
// Thirty minutes between periodic checks, in the milliseconds that QTimer expects.
constexpr int kPeriodoVerificacaoMs = 1800 * 1000;

const QString kMsgConsulta =
    QStringLiteral("Não foi possível consultar novas versões. Verifique sua internet e tente novamente.");
const QString kMsgTodosServidores = QStringLiteral("Falha ao baixar o instalador de todos os servidores disponíveis.");
const QString kMsgInterrompido = QStringLiteral("O download foi interrompido antes do fim. Tente novamente.");
const QString kMsgSha = QStringLiteral(
    "A integridade do arquivo baixado falhou (SHA-256 divergente). O arquivo foi descartado por segurança.");
const QString kMsgAssinatura = QStringLiteral(
    "Assinatura digital do instalador inválida ou não emitida pela autoridade oficial. Arquivo descartado por "
    "segurança.");

// toStdString yields UTF-8 and textoDe reads it back as UTF-8, so accented messages survive the
// trip through what().
std::runtime_error erro(const QString& texto) { return std::runtime_error(texto.toStdString()); }

// Both a null pointer and an exception not derived from std::exception end in the generic text at
// the bottom, so the caller gets a message without handling either case.
QString textoDe(const std::exception_ptr& e) {
  try {
    if (e) std::rethrow_exception(e);
  } catch (const std::exception& ex) {
    return QString::fromUtf8(ex.what());
  } catch (...) {
  }
  return QStringLiteral("erro desconhecido");
}

// Removes the marker wherever it occurs in the text, not only at the start.
QString semException(QString t) { return t.remove(QStringLiteral("Exception: ")); }

// Local time without an offset, so lerDataHora reads it back as local time too.
QString agoraIsoLocal() { return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")); }
QString agoraHistorico() { return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); }

std::shared_ptr<Database> banco() { return DatabaseHelper::instance().database(); }

// A missing or blank value and a failed read all give the default, so callers build addresses and
// keys without handling database errors.
QString configuracao(const QString& chave, const QString& padrao) {
  try {
    const QString v = ConfiguracaoRepository(banco()).get(chave).trimmed();
    return v.isEmpty() ? padrao : v;
  } catch (const std::exception&) {
    return padrao;
  }
}

// Callers append paths that begin with a slash, so a base saved with one or more trailing slashes
// must lose them or the address would contain a double slash.
QString semBarraFinal(QString s) {
  while (s.endsWith(u'/')) s.chop(1);
  return s;
}

QString baseServidor() {
  return semBarraFinal(
      configuracao(QStringLiteral("atualizacao_servidor_url"), QStringLiteral("https://atualizacoes.balcora.com.br")));
}
QString baseDownload() {
  return semBarraFinal(
      configuracao(QStringLiteral("atualizacao_download_url"), QStringLiteral("https://download.balcora.com.br")));
}
QString baseDownloadReserva() {
  return semBarraFinal(configuracao(QStringLiteral("atualizacao_download_reserva_url"),
                                    QStringLiteral("https://arquivos.balcora.com.br/downloads")));
}

// Decides from the text alone, without a DNS lookup: the name localhost in any letter case, or a
// literal loopback IP such as 127.0.0.1. Another host name that happens to resolve to this
// computer does not count.
bool enderecoLocal(const QUrl& u) {
  const QString host = u.host();
  if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) return true;
  QHostAddress a;
  return a.setAddress(host) && a.isLoopback();
}

// Packages are protected by their signature either way, but the offer and the events are
// not: nothing of this goes over plain HTTP except to this computer.
void exigirHttps(const QString& endereco) {
  // Strict mode rejects a malformed address where the tolerant mode would try to repair it. An
  // address without a host gets its own message, apart from the refusal for lack of HTTPS.
  const QUrl u(endereco, QUrl::StrictMode);
  if (!u.isValid() || u.host().isEmpty()) throw erro(QStringLiteral("endereço inválido: ") + endereco);
  if (!SystemUpdateService::enderecoPermitido(endereco))
    throw erro(QStringLiteral("endereço sem HTTPS recusado: ") + endereco);
}

// Value for the download request's flag of the same name: true for every host except this
// computer, matching the exception that enderecoPermitido makes.
bool somenteHttps(const QString& endereco) { return !enderecoLocal(QUrl(endereco)); }

// Falls back to a fixed id when the row is missing, its value is null or the query fails, so a
// check or an event can still be sent. An empty but non-null value is returned as it is.
QString terminalId() {
  try {
    const DbRows r =
        banco()->rawQuery(QStringLiteral("SELECT valor FROM configuracoes WHERE chave = 'saas_device_id' LIMIT 1"));
    if (!r.isEmpty() && !r.first().value(QStringLiteral("valor")).isNull())
      return r.first().value(QStringLiteral("valor")).toString();
  } catch (const std::exception&) {
  }
  return QStringLiteral("term-01");
}

QString extensaoPacote() {
#ifdef Q_OS_WIN
  return QStringLiteral(".exe");
#else
  return QStringLiteral(".tar.gz");
#endif
}

// For version 2.1.0 on Windows this gives Balcora_Setup_2.1.0.exe. limparPacotesAntigos recognises
// the version in names of this form, so the two must change together.
QString nomePacotePadrao(const QString& versao) { return QStringLiteral("Balcora_Setup_") + versao + extensaoPacote(); }

// Depends only on the address and the version, because pacoteJaBaixado must arrive at the same
// name that baixarPacote used in an earlier run.
QString nomeArquivoPacote(const QString& urlDownload, const QString& versao) {
  QString nome;
  if (!urlDownload.isEmpty()) {
    const QUrl u(urlDownload, QUrl::StrictMode);
    // For a real URL fileName leaves out any query string. Text without a scheme is cut after its
    // last slash. An address ending in a slash gives an empty name, which the check below replaces
    // with the default.
    nome = u.isValid() && !u.scheme().isEmpty() ? u.fileName() : urlDownload.section(u'/', -1);
  }
  // the name lands in our folder: nothing that climbs out of it
  if (nome.isEmpty() || nome == QLatin1String(".") || nome == QLatin1String("..") || nome.contains(u'/') ||
      nome.contains(u'\\'))
    nome = nomePacotePadrao(versao);
  return nome;
}

// For fields whose type the server may vary: a string comes through unquoted, and anything else
// becomes its JSON text, so the number 42 gives "42".
QString textoJson(const Json& v) {
  return v.is_string() ? QString::fromStdString(v.get<std::string>()) : QString::fromStdString(v.dump());
}

// Tries ISO with milliseconds, plain ISO and then the history table's format with a space. Nullopt
// means that none of them could read the text.
std::optional<QDateTime> lerDataHora(const QString& s) {
  QDateTime d = QDateTime::fromString(s, Qt::ISODateWithMs);
  if (!d.isValid()) d = QDateTime::fromString(s, Qt::ISODate);
  if (!d.isValid()) d = QDateTime::fromString(s, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
  if (!d.isValid()) return std::nullopt;
  return d;
}

// Writes the marker that conferirInstalacaoAnterior reads at the next start; nullopt stores NULL
// and so clears it. A failure is only logged, so callers go on without knowing whether the marker
// was written.
void gravarInstalacaoPendente(const std::optional<QString>& valor) {
  try {
    // The scope object needs a name: an unnamed temporary would end before the update runs.
    const EscopoDeOperacao proprio = EscopoDeOperacao::sistema(QStringLiteral("atualização do sistema"));
    banco()->update(kTabelaConfig, {{QStringLiteral("versao_disponivel_cache"), valor ? QVariant(*valor) : QVariant()}},
                    QStringLiteral("id = ?"), {kConfigId});
  } catch (const std::exception& e) {
    Log::error(kTag + QStringLiteral("Erro ao gravar instalação pendente: ") + QString::fromUtf8(e.what()));
  }
}

// Blocking form of the event report, for workers; never fails its caller.
void enviarEvento(const QString& versaoDisponivel, const QString& tipo, const QString& status, const QString& detalhes,
                  const std::optional<QString>& versaoAlvo) {
  try {
    const QString url = baseServidor() + QStringLiteral("/api/updates/log");
    exigirHttps(url);
    Json corpo;
    corpo["tenant_id"] = "TENANT_PADRAO";
    corpo["company_name"] = "Balcora Cliente";
    corpo["terminal_id"] = terminalId().toStdString();
    corpo["device_name"] = "Terminal PDV";
    corpo["current_version"] = AppVersion::version().toStdString();
    // The target is the explicit version when one is given, otherwise the version on offer when
    // the event was requested.
    corpo["target_version"] = (versaoAlvo ? *versaoAlvo : versaoDisponivel).toStdString();
    corpo["event_type"] = tipo.toStdString();
    corpo["status"] = status.toStdString();
    corpo["details"] = detalhes.toStdString();
    HttpFetch::Request r;
    r.url = url;
    r.method = "POST";
    r.headers = {{QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json")}};
    r.jsonBody = QByteArray::fromStdString(corpo.dump());
    // Several steps wait for the report before they continue, so this timeout limits how long an
    // unreachable server can hold them up.
    r.timeoutMs = 6000;
    // The answer is ignored and every exception ends in the catch below, so a failed report cannot
    // stop an update.
    HttpFetch::send(r);
  } catch (...) {
  }
}

// Copy of the offer fields that a worker needs. Workers read this instead of estado_, which a
// newer check may change while they run.
struct Snapshot {
  QString versaoDisponivel;
  int buildDisponivel = 0;
  QString urlDownload;
  QString sha256Esperado;
  QString assinatura;
  qint64 tamanhoDownloadBytes = 0;
};

// Positional initialisation: the order must match the fields of Snapshot. Swapping two of the
// neighbouring strings would still compile, and would put a hash where the signature belongs.
Snapshot fotografar(const EstadoAtualizacao& e) {
  return {e.versaoDisponivel, e.buildDisponivel, e.urlDownload, e.sha256Esperado, e.assinatura, e.tamanhoDownloadBytes};
}

// The proof of a package; a package that fails it is deleted and the message is the error.
QString conferirPacote(const Snapshot& s, const QString& pacote) {
  // Leaves by throwing every time, so the code after a call to it runs only when that check
  // passed.
  const auto descartar = [&](const QString& mensagem) {
    QFile::remove(pacote);
    throw erro(mensagem);
  };
  QString digest;
  // A package that cannot be read for hashing is treated like one that fails a check: it is
  // deleted and the read error becomes the message.
  try {
    digest = VerificacaoPacote::sha256Arquivo(pacote);
  } catch (const std::exception& e) {
    descartar(QString::fromUtf8(e.what()));
  }
  Log::info(kTag + QStringLiteral("SHA-256 Esperado: ") + s.sha256Esperado);
  Log::info(kTag + QStringLiteral("SHA-256 Calculado: ") + digest);
  // Only a lower build is refused. With build 120 installed, a package of build 119 is discarded,
  // while 120 and 121 go on to the next checks.
  if (s.buildDisponivel < AppVersion::kBuildNumber)
    descartar(QStringLiteral("Tentativa de downgrade detectada e bloqueada por segurança. A versão instalada possui "
                             "build (%1) superior ao pacote (%2).")
                  .arg(AppVersion::kBuildNumber)
                  .arg(s.buildDisponivel));
  // The computed digest is in upper case, so the offered hash is raised to match and may arrive in
  // either case. An offer without a hash skips this comparison; the signature below still covers
  // the computed digest.
  if (!s.sha256Esperado.isEmpty() && digest != s.sha256Esperado.toUpper()) descartar(kMsgSha);
  const QByteArray chave = VerificacaoPacote::decodificarBase64(
      configuracao(QStringLiteral("atualizacao_chave_publica"), kChavePublicaPadrao));
  // The signature covers this text, not the file's bytes, so it must match what the publisher
  // signed character for character. Version 2.1.0 with build 210 gives "package:v2.1.0|sha256:",
  // the digest, then "|build:210". The digest is the one computed from the file, so changed
  // contents change the text and the signature no longer fits.
  const QByteArray declaracao = (QStringLiteral("package:v") + s.versaoDisponivel + QStringLiteral("|sha256:") +
                                 digest + QStringLiteral("|build:") + QString::number(s.buildDisponivel))
                                    .toUtf8();
  if (!VerificacaoPacote::verificarEd25519(chave, declaracao, VerificacaoPacote::decodificarBase64(s.assinatura)))
    descartar(kMsgAssinatura);
  return digest;
}

// Looks for a package left by an earlier run, so it need not be downloaded again. Without an
// expected hash there is nothing to recognise it by, and the answer is nullopt. A hit is only a
// candidate: the caller still passes it through conferir for the build and signature checks.
std::optional<QString> pacoteJaBaixado(const Snapshot& s) {
  if (s.sha256Esperado.isEmpty()) return std::nullopt;
  const QString caminho =
      QDir(SystemUpdateService::pastaAtualizacoes()).filePath(nomeArquivoPacote(s.urlDownload, s.versaoDisponivel));
  if (!QFileInfo::exists(caminho)) return std::nullopt;
  try {
    // A file with another digest, or one that cannot be read, is left in place and simply not
    // offered; the download that follows replaces it.
    if (VerificacaoPacote::sha256Arquivo(caminho) == s.sha256Esperado.toUpper()) return caminho;
  } catch (const std::exception&) {
  }
  return std::nullopt;
}

// Counts 1048576 bytes to the megabyte and asks for one decimal, so 1572864 bytes are 1.5.
QString mb(qint64 bytes) { return MaskUtils::formatarQuantidade(static_cast<double>(bytes) / 1048576.0, 1); }

// The download itself (worker). `publicar` gets the running total, at most every 250 ms
// and once at the end.
QString baixarPacote(const Snapshot& s, const std::function<void(qint64, double)>& publicar) {
  const QString pasta = SystemUpdateService::pastaAtualizacoes();
  const QString nome = nomeArquivoPacote(s.urlDownload, s.versaoDisponivel);
  const QString pacote = QDir(pasta).filePath(nome);
  const QString parcial = pacote + QStringLiteral(".part");
  // Downloads are not resumed, so remains of an interrupted one are dropped before starting over.
  if (QFileInfo::exists(parcial)) QFile::remove(parcial);

  // Asks the volume again at each call, since the download itself uses up space. Qt reports a
  // negative number when the size is unknown, and the checks then let the download proceed.
  const auto livres = [&] { return QStorageInfo(pasta).bytesAvailable(); };
  // Early check with the size from the offer, before any event or request. An offer without a size
  // has 0 here and relies on the check made during the download.
  if (s.tamanhoDownloadBytes > 0 && livres() >= 0 && livres() < s.tamanhoDownloadBytes)
    throw erro(QStringLiteral("Espaço em disco insuficiente para baixar a atualização: são necessários %1 MB e há "
                              "%2 MB livres.")
                   .arg(mb(s.tamanhoDownloadBytes), mb(livres())));

  enviarEvento(s.versaoDisponivel, QStringLiteral("DOWNLOAD_START"), QStringLiteral("INFO"),
               QStringLiteral("Iniciando download de %1 (%2 bytes).").arg(nome).arg(s.tamanhoDownloadBytes), {});

  QStringList candidatos;
  // Keeps the order of insertion and drops empty or repeated addresses, so the same server file is
  // not tried twice when an offered URL equals one of the built ones.
  const auto add = [&](const QString& c) {
    if (!c.isEmpty() && !candidatos.contains(c)) candidatos.append(c);
  };
  // The offered URL comes first. The next three are built from the version under naming patterns,
  // and the last asks the reserve server for the same file name the offer used. The order is the
  // order of preference.
  add(s.urlDownload);
  add(baseDownload() + QStringLiteral("/Balcora_Setup_") + s.versaoDisponivel + extensaoPacote());
  add(baseServidor() + QStringLiteral("/updates/Balcora_Setup_") + s.versaoDisponivel + extensaoPacote());
  add(baseServidor() + QStringLiteral("/updates/balcora-setup-") + s.versaoDisponivel + extensaoPacote());
  add(baseDownloadReserva() + u'/' + nome);

  for (const QString& endereco : candidatos) {
    Log::info(kTag + QStringLiteral("Tentando baixar pacote de: ") + endereco);
    try {
      exigirHttps(endereco);
    } catch (const std::exception& e) {
      Log::warn(kTag + QStringLiteral("Erro ao conectar em ") + endereco + QStringLiteral(": ") +
                QString::fromUtf8(e.what()));
      // A refused address costs only this candidate, not the whole download.
      continue;
    }
    QElapsedTimer ultima;
    ultima.start();
    // Negative means not known yet. The first progress call, or the code after the download if
    // there was none, settles it; 0 then means that neither the server nor the offer gave a size.
    qint64 esperado = -1;
    bool semEspaco = false;
    HttpDownload::Request req;
    req.url = endereco;
    req.destino = parcial;
    req.connectTimeoutMs = 20000;
    req.somenteHttps = somenteHttps(endereco);
    // Captures locals of this loop turn by reference, so it may only run while baixar is
    // executing. Returning false asks for the transfer to stop.
    req.progresso = [&](qint64 bytes, qint64 contentLength) {
      if (esperado < 0) {
        esperado = contentLength >= 0 ? contentLength : s.tamanhoDownloadBytes;
        const qint64 l = livres();
        // The bytes already written no longer count as free, so they are added back. With 100 MB
        // expected, 4 MB written and 95 MB free, 99 is less than 100 and the transfer stops; with
        // 96 MB free it goes on.
        if (esperado > 0 && l >= 0 && l + bytes < esperado) {
          semEspaco = true;
          return false;
        }
      }
      // Limits updates to about four per second, yet lets the one through that reaches the
      // expected total.
      if (ultima.elapsed() >= 250 || bytes == esperado) {
        // A percentage of -1 tells the receiver that the total is unknown, as opposed to 0 percent
        // done.
        publicar(bytes, esperado > 0 ? static_cast<double>(bytes) / static_cast<double>(esperado) * 100.0 : -1);
        ultima.restart();
      }
      return true;
    };
    const HttpDownload::Result r = HttpDownload::baixar(req);
    if (r.status != 200) {
      if (r.status != 0)
        Log::warn(kTag + QStringLiteral("URL respondeu HTTP %1: ").arg(r.status) + endereco);
      else
        Log::warn(kTag + QStringLiteral("Erro ao conectar em ") + endereco + QStringLiteral(": ") + r.error);
      continue;
    }
    // Covers a transfer that ended without a single progress call, where the expected size is
    // still unset.
    if (esperado < 0) esperado = r.contentLength >= 0 ? r.contentLength : s.tamanhoDownloadBytes;
    // Must come before the length check: a transfer stopped for lack of space is also too short,
    // and would otherwise be reported as an interrupted connection.
    if (semEspaco) {
      QFile::remove(parcial);
      throw erro(QStringLiteral("Espaço em disco insuficiente para baixar a atualização: são necessários %1 MB.")
                     .arg(mb(esperado)));
    }
    // Only a known size can expose a short file. If none is known, the hash and signature checks
    // in conferirPacote decide.
    if (esperado > 0 && r.bytes < esperado) {
      QFile::remove(parcial);
      throw erro(kMsgInterrompido);
    }
    // Reports a transfer error that the length did not reveal, for instance when no size was
    // known.
    if (!r.error.isEmpty()) throw erro(r.error);
    // Sends the final total once more, because the last progress call may have been held back by
    // the 250 ms limit.
    publicar(r.bytes, esperado > 0 ? static_cast<double>(r.bytes) / static_cast<double>(esperado) * 100.0 : -1);
    // QFile::rename refuses to overwrite an existing file, so an earlier package of the same name
    // has to go first.
    if (QFileInfo::exists(pacote) && !QFile::remove(pacote))
      throw erro(QStringLiteral("Não foi possível substituir o pacote anterior: ") + pacote);
    if (!QFile::rename(parcial, pacote)) throw erro(QStringLiteral("Não foi possível gravar o pacote: ") + pacote);
    OwnerOnly::restrictFile(pacote);
    return pacote;
  }
  // Reached only when every candidate was refused, could not be reached or answered with a status
  // other than 200.
  throw erro(kMsgTodosServidores);
}

void limparPacotesAntigos() {
  QDir pasta(SystemUpdateService::pastaAtualizacoes());
  // pastaAtualizacoes tries to create the folder, so its absence here means that the creation
  // failed.
  if (!pasta.exists()) {
    Log::warn(kTag + QStringLiteral("Limpeza de pacotes antigos não realizada: pasta inexistente."));
    return;
  }
  // Takes the three-part version out of either naming pattern used for packages, in any letter
  // case.
  static const QRegularExpression versaoNoNome(QStringLiteral("(?:balcora_setup_|balcora-setup-)(\\d+\\.\\d+\\.\\d+)"),
                                               QRegularExpression::CaseInsensitiveOption);
  for (const QFileInfo& f : pasta.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot)) {
    const QRegularExpressionMatch m = versaoNoNome.match(f.fileName());
    if (m.hasMatch()) {
      // Removes packages of the running version and older ones. While 2.1.0 runs, packages 2.0.9
      // and 2.1.0 go and 2.2.0 stays, since it may be waiting to be installed.
      if (SystemUpdateService::compararVersoes(m.captured(1), AppVersion::version()) <= 0) QFile::remove(f.filePath());
      // A partial file with a newer version in its name also ends here and is kept; baixarPacote
      // drops it before the next download of that package.
      continue;
    }
    // Of the files without a recognised version only partial downloads are removed, so the updater
    // script in the same folder stays.
    if (f.fileName().endsWith(QLatin1String(".part"))) QFile::remove(f.filePath());
  }
}

// Records a confirmed update. The id is the version without dots, so 2.1.0 becomes v210, and
// Replace lets a repeated installation of that version overwrite its row. Database errors go up to
// conferirInstalacaoAnterior, which logs them.
void registrarHistorico(const QString& versao, int build) {
  Json detalhes;
  detalhes["origem"] = "Atualizador automático";
  const EscopoDeOperacao proprio = EscopoDeOperacao::sistema(QStringLiteral("histórico de versões"));
  banco()->insert(
      kTabelaHistorico,
      {{QStringLiteral("id"), QStringLiteral("v") + QString(versao).remove(u'.')},
       {QStringLiteral("versao"), versao},
       {QStringLiteral("build_number"), build},
       {QStringLiteral("data_instalacao"), agoraHistorico()},
       {QStringLiteral("tamanho_bytes"), 0},
       {QStringLiteral("situacao"), QStringLiteral("Atualizado")},
       {QStringLiteral("resumo_alteracoes"), QStringLiteral("Atualização automática para a versão ") + versao + u'.'},
       {QStringLiteral("detalhes_json"), QString::fromStdString(detalhes.dump())},
       {QStringLiteral("instalado_por"), QStringLiteral("Atualizador automático")},
       {QStringLiteral("criado_em"), agoraIsoLocal()}},
      ConflictAlgorithm::Replace);
}

void registrarInicializacaoVersaoAtual() {
  try {
    const DbRows r =
        banco()->rawQuery(QStringLiteral("SELECT COUNT(*) AS n FROM sistema_versoes_historico WHERE versao = ?"),
                          {AppVersion::version()});
    // One row per version is enough, so later starts of the same version end here without writing.
    if (!r.isEmpty() && r.first().value(QStringLiteral("n")).toLongLong() > 0) return;
    Json detalhes;
    detalhes["origem"] = "Instalação inicial";
    const EscopoDeOperacao proprio = EscopoDeOperacao::sistema(QStringLiteral("histórico de versões"));
    banco()->insert(kTabelaHistorico,
                    {{QStringLiteral("id"), QStringLiteral("v") + AppVersion::version().remove(u'.')},
                     {QStringLiteral("versao"), AppVersion::version()},
                     {QStringLiteral("build_number"), AppVersion::kBuildNumber},
                     {QStringLiteral("data_instalacao"), agoraHistorico()},
                     {QStringLiteral("tamanho_bytes"), kTamanhoPacoteBuild},
                     {QStringLiteral("situacao"), QStringLiteral("Atualizado")},
                     {QStringLiteral("resumo_alteracoes"), QStringLiteral("Instalação base do sistema Balcora.")},
                     {QStringLiteral("detalhes_json"), QString::fromStdString(detalhes.dump())},
                     {QStringLiteral("instalado_por"), QStringLiteral("Sistema")},
                     {QStringLiteral("criado_em"), agoraIsoLocal()}});
  } catch (const std::exception& e) {
    Log::error(kTag + QStringLiteral("Erro ao registrar versão atual: ") + QString::fromUtf8(e.what()));
  }
}

// The previous launch's marker, confirmed or refuted; the warning when it did not take effect.
std::optional<QString> conferirInstalacaoAnterior() {
  // The marker has the form version|build|time, for instance "2.2.0|220|" followed by the time.
  // Any error is logged and gives no warning, so startup continues.
  try {
    const DbRows r = banco()->rawQuery(
        QStringLiteral("SELECT versao_disponivel_cache FROM sistema_atualizacao_config WHERE id = ? LIMIT 1"),
        {kConfigId});
    if (r.isEmpty()) return std::nullopt;
    const QVariant valor = r.first().value(QStringLiteral("versao_disponivel_cache"));
    // Only text with the separator counts as a marker; any other value in the column is left
    // untouched.
    if (valor.isNull() || !valor.toString().contains(u'|')) return std::nullopt;
    const QStringList partes = valor.toString().split(u'|');
    const QString v = partes.value(0);
    bool ok = false;
    int b = partes.size() > 1 ? partes.at(1).trimmed().toInt(&ok) : 0;
    // A build that cannot be read counts as 0, which leaves the decision to the version comparison
    // alone.
    if (!ok) b = 0;
    // Cleared before the verdict, so an attempt is reported once and not again at every start,
    // even if a later step fails.
    gravarInstalacaoPendente(std::nullopt);
    // The installation failed if the running version is older than the marked one or its build is
    // lower. For a marker of 2.2.0 with build 220, running 2.1.0 is a failure, and so is 2.2.0
    // with build 219.
    if (SystemUpdateService::compararVersoes(AppVersion::version(), v) < 0 || b > AppVersion::kBuildNumber) {
      enviarEvento(v, QStringLiteral("INSTALL_FAILED"), QStringLiteral("ERROR"),
                   QStringLiteral("Instalador acionado para %1, mas o sistema abriu na versão %2.")
                       .arg(v, AppVersion::version()),
                   v);
      return QStringLiteral("A instalação da versão %1 não foi concluída. O sistema continua na versão %2.")
          .arg(v, AppVersion::version());
    }
    // The history row comes before the event: if the insert throws, no success is reported.
    registrarHistorico(v, b);
    enviarEvento(v, QStringLiteral("INSTALL_SUCCESS"), QStringLiteral("SUCCESS"),
                 QStringLiteral("Versão %1 confirmada em execução após a instalação.").arg(v), v);
  } catch (const std::exception& e) {
    Log::error(kTag + QStringLiteral("Erro ao conferir instalação anterior: ") + QString::fromUtf8(e.what()));
  }
  return std::nullopt;
}

struct Config {
  // False when the row is missing or the query failed; callers then keep the settings they already
  // have and ignore the defaults in this struct.
  bool lido = false;
  bool verificarAutomaticamente = true;
  QString canal;
  std::optional<QDateTime> ultimaVerificacao;
};

Config lerConfiguracoes() {
  Config c;
  try {
    const DbRows r = banco()->rawQuery(
        QStringLiteral("SELECT verificar_automaticamente, canal, ultima_verificacao FROM sistema_atualizacao_config "
                       "WHERE id = ? LIMIT 1"),
        {kConfigId});
    if (r.isEmpty()) return c;
    const QVariantMap& m = r.first();
    c.lido = true;
    const QVariant va = m.value(QStringLiteral("verificar_automaticamente"));
    // Automatic checking is on by default: NULL and 1 enable it, and any other number disables it.
    c.verificarAutomaticamente = va.isNull() || va.toLongLong() == 1;
    const QVariant canal = m.value(QStringLiteral("canal"));
    c.canal = canal.isNull() ? QStringLiteral("stable") : canal.toString();
    const QVariant uv = m.value(QStringLiteral("ultima_verificacao"));
    // An unreadable date stays empty, and callers then keep the date they already had.
    if (!uv.isNull()) c.ultimaVerificacao = lerDataHora(uv.toString());
  } catch (const std::exception& e) {
    Log::error(kTag + QStringLiteral("Erro ao carregar configurações: ") + QString::fromUtf8(e.what()));
  }
  return c;
}

}  // namespace

// The server's answer, checked for types before anything of it is applied.
struct SystemUpdateService::Oferta {
  // The optional fields keep "not sent" apart from "sent empty"; aplicarOferta uses this to decide
  // between a default, the previous value and the new one.
  bool oferecida = false;
  bool incompativel = false;
  std::optional<QString> mensagem;
  std::optional<QString> versao;
  std::optional<qint64> build;
  std::optional<qint64> tamanho;
  std::optional<QString> url;
  std::optional<QString> sha256;
  std::optional<QString> assinatura;
  bool obrigatoria = false;
  // Tells a date that was not sent, where the previous one is kept, from one that was sent but
  // could not be read, where data is empty and the previous one is cleared.
  bool temData = false;
  std::optional<QDateTime> data;
  std::optional<QStringList> notas;
  std::optional<QMap<QString, QStringList>> estruturadas;
};

namespace {

SystemUpdateService::Oferta lerOferta(const QByteArray& corpo);

}  // namespace

// Created at the first call and not deleted, so no destructor of it runs while the program's
// static objects are being torn down.
SystemUpdateService& SystemUpdateService::instance() {
  static auto* service = new SystemUpdateService();
  return *service;
}

SystemUpdateService::SystemUpdateService() {
  redefinirParaTestes();
  // The start and exit of processes go through replaceable functions. startDetached is needed
  // because the updater has to outlive this program.
  processos_.iniciar = [](const QString& programa, const QStringList& argumentos, QString* erroTexto) {
    QProcess p;
    p.setProgram(programa);
    p.setArguments(argumentos);
    const bool ok = p.startDetached();
    if (!ok && erroTexto) *erroTexto = p.errorString();
    return ok;
  };
  // Only asks the event loop to end with this code; without an application object it does nothing.
  processos_.encerrar = [](int codigo) {
    if (auto* app = QCoreApplication::instance()) app->exit(codigo);
  };
}

// Also sets the initial state for the constructor. It leaves processos_ alone, so replaced process
// functions stay in force after a reset.
void SystemUpdateService::redefinirParaTestes() {
  ++gGeracao;  // an end scheduled before belongs to the state now forgotten
  estado_ = EstadoAtualizacao{};
  // Until something is offered, the available version and build are those of the running program,
  // so events and comparisons have real values to work with.
  estado_.versaoDisponivel = AppVersion::version();
  estado_.buildDisponivel = AppVersion::kBuildNumber;
  estado_.notasEstruturadas = {
      {QStringLiteral("features"), {}}, {QStringLiteral("improvements"), {}}, {QStringLiteral("fixes"), {}}};
  if (periodico_) periodico_->stop();
}

void SystemUpdateService::definirEstadoParaTestes(const EstadoAtualizacao& estado) {
  estado_ = estado;
  notificar();
}

void SystemUpdateService::definirProcessosParaTestes(Processos processos) { processos_ = std::move(processos); }

void SystemUpdateService::notificar() { emit changed(); }

// Creates the folder and restricts its access at each call, so callers get a usable path even
// after the temporary folder was emptied.
QString SystemUpdateService::pastaAtualizacoes() {
  const QString pasta = QDir(QDir::tempPath()).filePath(QStringLiteral("balcora_updates"));
  QDir().mkpath(pasta);
  // a verified package waits here for the updater: nobody else may swap it
  OwnerOnly::restrictFolder(pasta);
  return pasta;
}

// HTTPS is accepted for any host and plain HTTP only for this computer; other schemes and
// addresses without a host are refused.
bool SystemUpdateService::enderecoPermitido(const QString& endereco) {
  const QUrl u(endereco, QUrl::StrictMode);
  if (!u.isValid() || u.host().isEmpty()) return false;
  const QString esquema = u.scheme().toLower();
  return esquema == QLatin1String("https") || (esquema == QLatin1String("http") && enderecoLocal(u));
}

QString SystemUpdateService::scriptAtualizador() {
  return QDir(pastaAtualizacoes()).filePath(UpdaterScript::nomeArquivo());
}

// Compares piece by piece as numbers, so 2.10.0 is newer than 2.9.3, which a text comparison would
// get wrong. Missing pieces count as 0, making 2.1 equal to 2.1.0, and a leading letter is
// ignored, making v2.1.0 equal to 2.1.0. Returns 1, 0 or -1.
int SystemUpdateService::compararVersoes(const QString& a, const QString& b) {
  static const QRegularExpression foraDaVersao(QStringLiteral("[^0-9.]"));
  const auto pecas = [](QString t) {
    t.remove(foraDaVersao);
    QList<qint64> r;
    for (const QString& p : t.split(u'.')) {
      bool ok = false;
      const qint64 n = p.toLongLong(&ok);
      // An empty piece, or one too large for 64 bits, counts as 0.
      r.append(ok ? n : 0);
    }
    return r;
  };
  const QList<qint64> pa = pecas(a), pb = pecas(b);
  for (qsizetype i = 0; i < std::max(pa.size(), pb.size()); ++i) {
    const qint64 x = pa.value(i, 0), y = pb.value(i, 0);
    if (x != y) return x > y ? 1 : -1;
  }
  return 0;
}

void SystemUpdateService::carregarConfiguracoes() {
  runInBackground<Config>(
      this, [] { return lerConfiguracoes(); },
      [this](Config c, std::exception_ptr) {
        // After a failed read the current settings stay, instead of being replaced by defaults.
        if (!c.lido) return;
        estado_.verificarAutomaticamente = c.verificarAutomaticamente;
        estado_.canal = c.canal;
        if (c.ultimaVerificacao) estado_.dataUltimaVerificacao = c.ultimaVerificacao;
        notificar();
      });
}

void SystemUpdateService::inicializar(std::function<void()> done) {
  struct Inicio {
    Config config;
    std::optional<QString> aviso;
  };
  runInBackground<Inicio>(
      this,
      [] {
        Inicio i;
        i.config = lerConfiguracoes();
        // Must run before the next call: when it confirms an update it writes the history row for
        // that version, and the registration below then finds it and does not add an "initial
        // installation" row.
        i.aviso = conferirInstalacaoAnterior();
        registrarInicializacaoVersaoAtual();
        limparPacotesAntigos();
        return i;
      },
      [this, done = std::move(done)](Inicio i, std::exception_ptr e) {
        // An error is only logged; the check, the timer and done below still follow, with an empty
        // Inicio.
        if (e) Log::error(kTag + QStringLiteral("Erro na inicialização: ") + textoDe(e));
        if (i.config.lido) {
          estado_.verificarAutomaticamente = i.config.verificarAutomaticamente;
          estado_.canal = i.config.canal;
          if (i.config.ultimaVerificacao) estado_.dataUltimaVerificacao = i.config.ultimaVerificacao;
          notificar();
        }
        if (i.aviso) estado_.avisoInstalacaoAnterior = i.aviso;
        // This first check runs even with automatic checking off. That setting governs the timer
        // below and the background download.
        verificarAtualizacoes(true);
        // A second call to inicializar replaces the timer, so two of them do not run side by side
        // with an outdated setting.
        if (periodico_) {
          periodico_->stop();
          periodico_->deleteLater();
          periodico_ = nullptr;
        }
        if (estado_.verificarAutomaticamente) {
          periodico_ = new QTimer(this);
          periodico_->setInterval(kPeriodoVerificacaoMs);
          connect(periodico_, &QTimer::timeout, this, [this] { verificarAtualizacoes(true); });
          periodico_->start();
        }
        // Called without waiting for the check started above, so its result may not be in estado_
        // yet.
        if (done) done();
      });
}

namespace {

// Throws on malformed JSON, on anything but an object at the top and on a field of the wrong type.
// Since the result is applied only after it returns, a bad answer leaves the previous offer
// untouched.
SystemUpdateService::Oferta lerOferta(const QByteArray& corpo) {
  const Json j = Json::parse(corpo.constData(), corpo.constData() + corpo.size());
  if (!j.is_object()) throw erro(QStringLiteral("resposta não é um objeto JSON"));
  const auto tipo = [&](const char* chave, bool ok) {
    if (!ok) throw erro(QStringLiteral("campo \"%1\" com tipo inesperado").arg(QLatin1String(chave)));
  };
  // A null field is treated as if it had not been sent.
  const auto tem = [&](const char* chave) { return j.contains(chave) && !j.at(chave).is_null(); };
  const auto texto = [&](const char* chave) -> std::optional<QString> {
    if (!tem(chave)) return std::nullopt;
    tipo(chave, j.at(chave).is_string());
    return QString::fromStdString(j.at(chave).get<std::string>());
  };
  const auto inteiro = [&](const char* chave) -> std::optional<qint64> {
    if (!tem(chave)) return std::nullopt;
    // A number with a fraction or a number sent as text is refused, not rounded or converted.
    tipo(chave, j.at(chave).is_number_integer());
    return j.at(chave).get<qint64>();
  };
  const auto booleano = [&](const char* chave) {
    if (!tem(chave)) return false;
    tipo(chave, j.at(chave).is_boolean());
    return j.at(chave).get<bool>();
  };
  const auto listaTextos = [&](const Json& v, const char* chave) {
    tipo(chave, v.is_array());
    QStringList r;
    for (const Json& item : v) {
      tipo(chave, item.is_string());
      r.append(QString::fromStdString(item.get<std::string>()));
    }
    return r;
  };

  SystemUpdateService::Oferta o;
  o.oferecida = booleano("update_available");
  o.incompativel = booleano("incompatible");
  if (tem("message")) o.mensagem = textoJson(j.at("message"));
  // An incompatible answer may carry the version in any JSON type; without one the running version
  // is used.
  if (o.incompativel) o.versao = tem("latest_version") ? textoJson(j.at("latest_version")) : AppVersion::version();
  // With no update offered the remaining fields are neither read nor checked.
  if (!o.oferecida) return o;
  o.versao = texto("latest_version");
  o.build = inteiro("build_number");
  o.tamanho = inteiro("download_size_bytes");
  // The text is not used, but the call still rejects the answer if the field has the wrong type.
  // The same goes for the two other calls whose result is dropped.
  texto("title");
  texto("description");
  o.url = texto("download_url");
  o.sha256 = texto("sha256");
  o.assinatura = texto("signature");
  texto("min_compatible_version");
  o.obrigatoria = booleano("mandatory");
  if (const auto d = texto("release_date")) {
    o.temData = true;
    o.data = lerDataHora(*d);
  }
  if (tem("release_notes")) o.notas = listaTextos(j.at("release_notes"), "release_notes");
  if (tem("release_notes_structured")) {
    const Json& s = j.at("release_notes_structured");
    tipo("release_notes_structured", s.is_object());
    QMap<QString, QStringList> m;
    // The map gets all three keys even when the server leaves some out, so readers find an empty
    // list instead of a missing key. Keys outside these three are ignored.
    for (const char* k : {"features", "improvements", "fixes"})
      m.insert(QString::fromLatin1(k), s.contains(k) && !s.at(k).is_null() ? listaTextos(s.at(k), k) : QStringList{});
    o.estruturadas = m;
  }
  return o;
}

}  // namespace

void SystemUpdateService::aplicarOferta(const Oferta& o) {
  estado_.incompativel = o.incompativel;
  estado_.mensagemServidor = o.mensagem;
  // Needed because an incompatible answer may come without an offer, and the version would then
  // not be set further down.
  if (o.incompativel && o.versao) estado_.versaoDisponivel = *o.versao;
  // Withdraws the offer by its flag alone. The package fields keep their old values, but
  // pacotePronto is false while the flag is down.
  if (!o.oferecida) {
    estado_.atualizacaoDisponivel = false;
    return;
  }
  estado_.atualizacaoDisponivel = true;
  estado_.versaoDisponivel = o.versao.value_or(AppVersion::version());
  // An offer without a build number gets the running build, which the check against lower builds
  // in conferirPacote lets pass.
  estado_.buildDisponivel = static_cast<int>(o.build.value_or(AppVersion::kBuildNumber));
  // Size, URL, hash and signature are replaced even when the answer lacks them, so the hash or
  // signature of an earlier offer is not mixed with a new package.
  estado_.tamanhoDownloadBytes = o.tamanho.value_or(0);
  estado_.urlDownload = o.url.value_or(QString());
  estado_.sha256Esperado = o.sha256.value_or(QString());
  estado_.assinatura = o.assinatura.value_or(QString());
  estado_.obrigatoria = o.obrigatoria;
  // Unlike the package fields, the date and the notes keep their previous values when the server
  // does not send them.
  if (o.temData) estado_.dataLancamento = o.data;
  if (o.notas) estado_.notasVersao = *o.notas;
  if (o.estruturadas) estado_.notasEstruturadas = *o.estruturadas;
}

void SystemUpdateService::verificarAtualizacoes(bool silencioso, std::function<void(bool)> done, bool prepararPacote) {
  // Only one check runs at a time. A second caller is not queued: it gets the last known result at
  // once.
  if (estado_.verificando) {
    if (done) done(estado_.atualizacaoDisponivel);
    return;
  }
  estado_.verificando = true;
  estado_.mensagemErro.reset();
  estado_.etapaComFalha.reset();
  // A silent check does not touch the visible step, and one asked for by the user does not
  // overwrite a download in progress.
  if (!silencioso && estado_.etapa != UpdateStep::baixandoArquivos) estado_.etapa = UpdateStep::verificandoConexao;
  notificar();

  struct Resposta {
    Oferta oferta;
    // no answer (offline, the usual case): returned, not thrown, so that a start without
    // network does not walk the unwind tables for it
    QString semResposta;
  };
  // Copied here so that the worker does not read estado_.
  const QString canal = estado_.canal;
  // Shared between worker and callback because an exception discards the Resposta; the flag is how
  // the callback still learns that the server had answered.
  const auto respondeu = std::make_shared<std::atomic<bool>>(false);
  runInBackground<Resposta>(
      this,
      [canal, respondeu] {
        Resposta r;
        const QString base = baseServidor() + QStringLiteral("/api/updates/check");
        exigirHttps(base);
        // Percent-encodes values that may hold spaces or reserved characters, which would
        // otherwise break the query string.
        const auto enc = [](const QString& v) { return QString::fromLatin1(QUrl::toPercentEncoding(v)); };
        const QString url = base + QStringLiteral("?current_version=") + AppVersion::version() +
                            QStringLiteral("&build_number=") + QString::number(AppVersion::kBuildNumber) +
                            QStringLiteral("&platform=windows&architecture=x64&channel=") + canal +
                            QStringLiteral("&terminal_id=") + enc(terminalId()) + QStringLiteral("&company_name=") +
                            enc(QStringLiteral("Balcora Cliente")) + QStringLiteral("&device_name=") +
                            enc(QStringLiteral("Terminal PDV")) + QStringLiteral("&os_info=windows");
        HttpFetch::Request req;
        req.url = url;
        req.timeoutMs = 12000;
        // in a process of its own: the check runs at every start, before anyone logs in
        const HttpFetch::Result res = HttpFetch::sendApart(req);
        // Status 0 means that no HTTP answer came back at all, unlike an error status sent by the
        // server.
        if (res.status == 0) {
          r.semResposta = res.error.isEmpty() ? QStringLiteral("sem resposta") : res.error;
          return r;
        }
        // Set before the database write, the status check and the parsing, so a failure in any of
        // them still counts as a contact.
        respondeu->store(true);
        const EscopoDeOperacao proprio = EscopoDeOperacao::sistema(QStringLiteral("verificação de atualização"));
        // Stored before the status is examined, so an answer such as HTTP 500 also moves the date
        // of the last check.
        banco()->update(kTabelaConfig, {{QStringLiteral("ultima_verificacao"), agoraIsoLocal()}},
                        QStringLiteral("id = ?"), {kConfigId});
        if (res.status != 200) throw erro(QStringLiteral("Servidor respondeu com HTTP %1").arg(res.status));
        r.oferta = lerOferta(res.body);
        return r;
      },
      [this, silencioso, prepararPacote, respondeu, done = std::move(done)](Resposta r, std::exception_ptr e) {
        // any answer counts as a contact, also one that failed afterwards
        if (respondeu->load()) estado_.dataUltimaVerificacao = QDateTime::currentDateTime();
        if (e || !r.semResposta.isEmpty()) {
          Log::warn(kTag + QStringLiteral("Falha ao consultar servidor: ") + (e ? textoDe(e) : r.semResposta));
          // Released before done is called, so that the callback can start another check.
          estado_.verificando = false;
          if (!silencioso) {
            estado_.etapa = UpdateStep::erro;
            estado_.etapaComFalha = UpdateStep::verificandoConexao;
            // the cause the log names is the one the screen names: an address refused or
            // missing, an answer with an error, or no answer at all
            estado_.mensagemErro =
                e ? QStringLiteral("Não foi possível consultar novas versões: ") + textoDe(e) + QStringLiteral(".")
                  : kMsgConsulta + QStringLiteral(" (") + r.semResposta + QStringLiteral(")");
          } else if (estado_.etapa == UpdateStep::verificandoConexao) {
            // A silent failure shows no error, but a step still standing at the connection check
            // goes back to idle instead of remaining on the screen.
            estado_.etapa = UpdateStep::idle;
          }
          notificar();
          if (done) done(false);
          return;
        }
        aplicarOferta(r.oferta);
        // Must happen before prepararEmSegundoPlano below, which starts only from the idle step.
        if (estado_.etapa == UpdateStep::verificandoConexao) estado_.etapa = UpdateStep::idle;
        estado_.verificando = false;
        notificar();
        // The complete flow passes false here because it downloads the package itself.
        if (estado_.atualizacaoDisponivel && prepararPacote) prepararEmSegundoPlano();
        if (done) done(estado_.atualizacaoDisponivel);
      });
}

bool SystemUpdateService::pacotePronto() const {
  return estado_.pacotePreparado && estado_.versaoPacotePreparado == estado_.versaoDisponivel &&
         estado_.atualizacaoDisponivel;
}

// A mandatory update counts as late at once; any other only after three full days. Integer
// division drops the started day: 71 hours give 2 and are not late, 72 hours give 3 and are.
// Without a release date the answer is false.
bool SystemUpdateService::atualizacaoAtrasada() const {
  if (!estado_.atualizacaoDisponivel) return false;
  if (estado_.obrigatoria) return true;
  if (!estado_.dataLancamento) return false;
  const qint64 dias = estado_.dataLancamento->secsTo(QDateTime::currentDateTime()) / 86400;
  return dias >= 3;
}

// Requiring the idle step keeps this from cutting into a running flow or hiding an error on
// display. A postponement holds only until its time has passed.
bool SystemUpdateService::deveInstalarAutomaticamente() const {
  return estado_.verificarAutomaticamente && pacotePronto() && atualizacaoAtrasada() &&
         estado_.etapa == UpdateStep::idle &&
         (!estado_.instalacaoAdiadaAte || *estado_.instalacaoAdiadaAte < QDateTime::currentDateTime());
}

void SystemUpdateService::adiarInstalacaoAutomatica() {
  // Four hours from now. The time is kept only in estado_, so a restart ends the postponement.
  estado_.instalacaoAdiadaAte = QDateTime::currentDateTime().addSecs(14400);
  notificar();
}

// Handles the start after an update, when the version follows --updated in the arguments; the flag
// without a value is ignored. It only sets the visible state, while the history and the events
// come from the marker in conferirInstalacaoAnterior.
void SystemUpdateService::verificarPosAtualizacao(const QStringList& argumentos) {
  const qsizetype i = argumentos.indexOf(QStringLiteral("--updated"));
  if (i < 0 || i + 1 >= argumentos.size()) return;
  const QString v = argumentos.at(i + 1);
  // The argument alone is not proof: if the running version is older than the announced one, the
  // step is not set to finished.
  if (compararVersoes(AppVersion::version(), v) < 0) {
    Log::warn(
        kTag +
        QStringLiteral("Reiniciado com --updated %1, mas a versão em execução é %2.").arg(v, AppVersion::version()));
    return;
  }
  Log::info(kTag + QStringLiteral("O Balcora foi reiniciado na nova versão: %1.").arg(v));
  estado_.etapa = UpdateStep::concluido;
  estado_.versaoDisponivel = v;
  notificar();
}

void SystemUpdateService::reportarEvento(const QString& tipo, const QString& status, const QString& detalhes,
                                         const std::optional<QString>& versaoAlvo, std::function<void()> done) {
  // Read before the worker starts, so the event names the version on offer at this moment even if
  // a check changes it meanwhile.
  const QString versao = estado_.versaoDisponivel;
  runInBackground<bool>(
      this,
      [=] {
        enviarEvento(versao, tipo, status, detalhes, versaoAlvo);
        return true;
      },
      [done = std::move(done)](bool, std::exception_ptr) {
        // Runs whether or not the report was delivered, because enviarEvento swallows its errors;
        // steps chained on it therefore go on without a network.
        if (done) done();
      });
}

void SystemUpdateService::prepararEmSegundoPlano() {
  if (!estado_.verificarAutomaticamente || !estado_.atualizacaoDisponivel) return;
  // Allows one preparation at a time, and only from idle, so it does not compete with the complete
  // flow for the same partial file.
  if (pacotePronto() || estado_.preparacaoEmAndamento || estado_.etapa != UpdateStep::idle) return;
  // While this is set, fluxoBaixar waits for preparacaoTerminada. Each way out from here on must
  // therefore end in terminar, or that flow would wait forever.
  estado_.preparacaoEmAndamento = true;
  const Snapshot s = fotografar(estado_);
  // The flag is lowered before the signal goes out, so a waiting flow finds the preparation
  // finished.
  auto terminar = [this] {
    estado_.preparacaoEmAndamento = false;
    notificar();
    emit preparacaoTerminada();
  };
  runInBackground<std::optional<QString>>(
      this, [s] { return pacoteJaBaixado(s); },
      [this, s, terminar](std::optional<QString> existente, std::exception_ptr) {
        // Shared by both sources of a package; novo tells a fresh download from one found on disk.
        const auto verificar = [this, s, terminar](const QString& pacote, bool novo) {
          conferir(pacote, [this, s, pacote, novo, terminar](const QString&, const QString& falha) {
            if (!falha.isEmpty()) {
              Log::warn(kTag + QStringLiteral("Download em segundo plano não concluído: ") + falha);
              terminar();
              return;
            }
            estado_.pacotePreparado = pacote;
            // Uses the version the preparation began with, not the current one, so if a newer
            // offer arrived meanwhile pacotePronto does not accept this package for it.
            estado_.versaoPacotePreparado = s.versaoDisponivel;
            Log::info(kTag + QStringLiteral("Versão %1 baixada e conferida; será instalada ao fechar o sistema.")
                                 .arg(s.versaoDisponivel));
            // A package found on disk is not announced as a download; only a new one sends the
            // event, and terminar then waits for that report.
            if (!novo) {
              terminar();
              return;
            }
            reportarEvento(QStringLiteral("DOWNLOAD_READY"), QStringLiteral("INFO"),
                           QStringLiteral("Pacote %1 baixado em segundo plano e conferido.").arg(s.versaoDisponivel),
                           std::nullopt, terminar);
          });
        };
        if (existente) {
          verificar(*existente, false);
          return;
        }
        baixarComProgresso([verificar, terminar](const QString& pacote, const QString& falha) {
          if (!falha.isEmpty()) {
            Log::warn(kTag + QStringLiteral("Download em segundo plano não concluído: ") + falha);
            terminar();
            return;
          }
          verificar(pacote, true);
        });
      });
}

// The callback gets the path and an error text; an empty second argument means success. The same
// convention holds for conferir.
void SystemUpdateService::baixarComProgresso(std::function<void(QString, QString)> done) {
  estado_.bytesBaixados = 0;
  estado_.percentualDownload = 0;
  notificar();
  const Snapshot s = fotografar(estado_);
  // The service could be gone when a queued update is delivered, so the lambda checks this pointer
  // before touching the state.
  QPointer<SystemUpdateService> self(this);
  runInBackground<QString>(
      this,
      [s, self] {
        return baixarPacote(s, [self](qint64 bytes, double percentual) {
          // Progress arrives on the worker, so it is queued to the thread of the service, where
          // estado_ may be changed.
          QMetaObject::invokeMethod(
              self.data(),
              [self, bytes, percentual] {
                if (!self) return;
                self->estado_.bytesBaixados = bytes;
                // A negative value means that the total is unknown; the last percentage then stays
                // and only the byte count moves.
                if (percentual >= 0) self->estado_.percentualDownload = percentual;
                self->notificar();
              },
              Qt::QueuedConnection);
        });
      },
      [done = std::move(done)](QString pacote, std::exception_ptr e) { done(pacote, e ? textoDe(e) : QString()); });
}

void SystemUpdateService::conferir(const QString& pacote, std::function<void(QString, QString)> done) {
  const Snapshot s = fotografar(estado_);
  runInBackground<QString>(
      this, [s, pacote] { return conferirPacote(s, pacote); },
      [this, pacote, done = std::move(done)](QString digest, std::exception_ptr e) {
        // conferirPacote deletes a package that fails, so the state must stop naming that path, or
        // pacotePronto would go on reporting it as ready.
        if (e && estado_.pacotePreparado == pacote) estado_.pacotePreparado.reset();
        done(digest, e ? textoDe(e) : QString());
      });
}

void SystemUpdateService::falharFluxo(const QString& erroTexto, std::function<void()> done) {
  Log::error(kTag + QStringLiteral("Erro durante o fluxo: ") + erroTexto);
  // Remembers the step in which the flow broke off. If the error step is already set, the one
  // recorded earlier is kept.
  if (estado_.etapa != UpdateStep::erro) estado_.etapaComFalha = estado_.etapa;
  estado_.etapa = UpdateStep::erro;
  estado_.mensagemErro = semException(erroTexto);
  const QString mensagem = *estado_.mensagemErro;
  // The screen is notified and done is called once the report has been attempted, whether or not
  // it was delivered.
  reportarEvento(QStringLiteral("INSTALL_FAILED"), QStringLiteral("ERROR"), mensagem, std::nullopt,
                 [this, done = std::move(done)] {
                   notificar();
                   if (done) done();
                 });
}

void SystemUpdateService::executarAtualizacaoCompleta(std::function<bool()> temVendaAtiva, std::function<void()> done) {
  estado_.mensagemErro.reset();
  estado_.etapaComFalha.reset();
  // Refuses before anything was started. It captures by reference and is only called directly in
  // this function, before done is moved into the worker's callback.
  const auto recusar = [&](const QString& mensagem) {
    estado_.etapa = UpdateStep::erro;
    estado_.etapaComFalha = UpdateStep::preparandoDownload;
    estado_.mensagemErro = mensagem;
    notificar();
    if (done) done();
  };
  // An empty function means there is no sale to ask about. A sale in progress blocks the update
  // because the flow ends by closing the program.
  if (temVendaAtiva && temVendaAtiva())
    return recusar(QStringLiteral("Finalize a venda atual para atualizar o sistema."));
  // The same applies to a fiscal document being issued, which closing the program would interrupt.
  if (FiscalQueueService::instance().processando())
    return recusar(
        QStringLiteral("Aguardando conclusão da emissão fiscal em andamento... Tente novamente em instantes."));

  estado_.etapa = UpdateStep::verificandoConexao;
  notificar();
  runInBackground<bool>(
      this,
      [] {
        const QString url = baseServidor() + QStringLiteral("/api/health");
        exigirHttps(url);
        HttpFetch::Request req;
        req.url = url;
        req.timeoutMs = 8000;
        const HttpFetch::Result r = HttpFetch::sendApart(req);
        if (r.status == 0) throw erro(r.error.isEmpty() ? QStringLiteral("sem resposta") : r.error);
        // Any status but 200 stops the flow here, before the backup and the download.
        if (r.status != 200) throw erro(QStringLiteral("Servidor de atualização indisponível no momento."));
        return true;
      },
      [this, done = std::move(done)](bool, std::exception_ptr e) mutable {
        if (e) return falharFluxo(textoDe(e), std::move(done));
        fluxoAposSaude(std::move(done));
      });
}

void SystemUpdateService::fluxoAposSaude(std::function<void()> done) {
  estado_.etapa = UpdateStep::consultandoNovaVersao;
  notificar();
  // Silent, so the check leaves the step shown by this flow alone. The final false keeps it from
  // starting a background preparation next to the download that follows here.
  verificarAtualizacoes(
      true,
      [this, done = std::move(done)](bool oferecida) mutable {
        // Also reached when the check failed, since it reports false then too; the flow ends in
        // idle without an error.
        if (!oferecida) {
          estado_.etapa = UpdateStep::idle;
          notificar();
          if (done) done();
          return;
        }
        estado_.etapa = UpdateStep::preparandoDownload;
        notificar();
        const QString versao = estado_.versaoDisponivel;
        runInBackground<bool>(
            this,
            [versao] {
              enviarEvento(versao, QStringLiteral("PREPARE_START"), QStringLiteral("INFO"),
                           QStringLiteral("Preparando download e realizando backup local de segurança."), {});
              // the online backup: a plain copy of an open file in WAL mode misses what the WAL holds
              try {
                auto& helper = DatabaseHelper::instance();
                const QString caminho = helper.getDatabaseFilePath();
                if (QFileInfo::exists(caminho)) {
                  // The copy lies next to the database, and the milliseconds in its name keep
                  // attempts from overwriting each other.
                  const QString copia = QFileInfo(caminho).dir().filePath(
                      QStringLiteral("backup_pre_atualizacao_%1.db").arg(QDateTime::currentMSecsSinceEpoch()));
                  const QString escrito = helper.backupLocalDatabase(copia);
                  Log::info(kTag + QStringLiteral("Backup de segurança do banco local gerado em: ") + escrito);
                }
              } catch (const std::exception& ex) {
                // A failed backup is only logged; the update goes on without it.
                Log::warn(kTag + QStringLiteral("Backup local não gerado: ") + QString::fromUtf8(ex.what()));
              }
              return true;
            },
            [this, done = std::move(done)](bool, std::exception_ptr) mutable { fluxoBaixar(std::move(done)); });
      },
      false);
}

void SystemUpdateService::fluxoBaixar(std::function<void()> done) {
  estado_.etapa = UpdateStep::baixandoArquivos;
  notificar();
  // Runs at once, or after a background preparation under way has ended, so that the two do not
  // write the same partial file.
  auto continuar = [this, done](void) mutable {
    // The step may have changed during the wait; the flow then ends without downloading or
    // installing.
    if (estado_.etapa != UpdateStep::baixandoArquivos) {
      if (done) done();
      return;
    }
    auto verificar = [this, done](const QString& pacote) mutable {
      estado_.etapa = UpdateStep::conferindoSeguranca;
      notificar();
      conferir(pacote, [this, pacote, done](const QString& digest, const QString& falha) mutable {
        if (!falha.isEmpty()) return falharFluxo(falha, std::move(done));
        reportarEvento(QStringLiteral("VALIDATION_SUCCESS"), QStringLiteral("SUCCESS"),
                       QStringLiteral("SHA-256 verificado com sucesso (%1).").arg(digest), std::nullopt,
                       [this, pacote, digest, done]() mutable {
                         estado_.etapa = UpdateStep::instalandoAtualizacao;
                         notificar();
                         estado_.etapa = UpdateStep::concluindoReiniciando;
                         notificar();
                         // Returns to the event loop for 600 ms, so the last step can be painted
                         // before the installer is started.
                         QTimer::singleShot(600, this, [this, pacote, digest, done]() mutable {
                           dispararInstalador(pacote, digest, true, [this, done](const QString& falha) mutable {
                             if (!falha.isEmpty()) return falharFluxo(falha, std::move(done));
                             if (done) done();
                           });
                         });
                       });
      });
    };
    // A prepared package saves the download but not the verification, since it has been lying on
    // disk since then.
    if (pacotePronto()) return verificar(*estado_.pacotePreparado);
    baixarComProgresso([this, verificar, done](const QString& pacote, const QString& falha) mutable {
      if (!falha.isEmpty()) return falharFluxo(falha, std::move(done));
      verificar(pacote);
    });
  };
  if (!estado_.preparacaoEmAndamento) return continuar();
  // The slot has to disconnect itself, but its connection exists only after connect returns; the
  // shared pointer lets the lambda reach it later. Without the disconnect each later preparation
  // would start this flow again.
  auto conexao = std::make_shared<QMetaObject::Connection>();
  *conexao = connect(this, &SystemUpdateService::preparacaoTerminada, this, [conexao, continuar]() mutable {
    disconnect(*conexao);
    continuar();
  });
}

void SystemUpdateService::dispararInstalador(const QString& pacote, const QString& digest, bool reabrir,
                                             std::function<void(QString)> done) {
  // Version and build are read before the worker starts, so the marker and the script arguments
  // name the same version.
  const QString versao = estado_.versaoDisponivel;
  const int build = estado_.buildDisponivel;
  runInBackground<QString>(
      this,
      [versao, build, reabrir] {
        enviarEvento(versao, QStringLiteral("INSTALL_START"), QStringLiteral("INFO"),
                     reabrir ? QStringLiteral("Instalador acionado pelo usuário.")
                             : QStringLiteral("Instalador acionado ao fechar o sistema."),
                     {});
        // Written before the launch because the program ends soon afterwards. For version 2.2.0
        // with build 220 it reads "2.2.0|220|" followed by the time, the form that
        // conferirInstalacaoAnterior splits.
        gravarInstalacaoPendente(QStringLiteral("%1|%2|%3").arg(versao).arg(build).arg(agoraIsoLocal()));
        const QString script = SystemUpdateService::scriptAtualizador();
        QFile f(script);
        // The script is written anew for each installation, replacing whatever an earlier one left
        // there.
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(UpdaterScript::conteudo()) < 0)
          throw erro(QStringLiteral("Não foi possível gravar o atualizador: ") + f.errorString());
        // Closing flushes the contents to disk before the interpreter opens the script.
        f.close();
        OwnerOnly::restrictFile(script);
        return script;
      },
      [this, pacote, digest, versao, reabrir, done = std::move(done)](QString script, std::exception_ptr e) {
        if (e) return done(textoDe(e));
        QStringList args = UpdaterScript::argumentosInterpretador(script);
        // The script reads these by position: process id, program path, package, version, and 1 or
        // 0 for reopening. A change of order has to be made in the script as well.
        args << QString::number(QCoreApplication::applicationPid()) << QCoreApplication::applicationFilePath() << pacote
             << versao << (reabrir ? QStringLiteral("1") : QStringLiteral("0"));
        QString falha;
        if (!processos_.iniciar(UpdaterScript::interpretador(), args, &falha)) {
          // Nothing was launched, so the marker must go; otherwise the next start would report a
          // failed installation.
          gravarInstalacaoPendente(std::nullopt);
          return done(QStringLiteral("Não foi possível iniciar o atualizador: ") + falha);
        }
        Log::info(kTag + QStringLiteral("Instalador da versão %1 acionado (SHA-256 %2).").arg(versao, digest));
        // Closes the database ahead of the exit, with the updater already started. An error here
        // does not stop the shutdown.
        try {
          DatabaseHelper::instance().close();
        } catch (...) {
        }
        // The delay leaves time for done below and its effects before the event loop ends. If the
        // state was reset meanwhile, the generation differs and the program is not closed.
        QTimer::singleShot(1500, this, [this, geracao = gGeracao.load()] {
          if (geracao == gGeracao.load()) processos_.encerrar(0);
        });
        done({});
      });
}

// True means that the updater was launched and the exit is already scheduled; false means that
// nothing was launched, whether because no package was ready, the fiscal queue was busy or a step
// failed.
void SystemUpdateService::instalarAoFechar(std::function<void(bool)> done) {
  if (!estado_.verificarAutomaticamente || !pacotePronto()) return done(false);
  if (FiscalQueueService::instance().processando()) return done(false);
  // Copied because a failed conferir clears this field in the state.
  const QString pacote = *estado_.pacotePreparado;
  // The package may have waited for hours since it was prepared, so it is verified again right
  // before use.
  conferir(pacote, [this, pacote, done](const QString& digest, const QString& falha) {
    if (!falha.isEmpty()) {
      Log::warn(kTag + QStringLiteral("Instalação ao fechar não realizada: ") + falha);
      return done(false);
    }
    // Reopening is off, because the user is closing the system.
    dispararInstalador(pacote, digest, false, [done](const QString& f) {
      if (!f.isEmpty()) {
        Log::warn(kTag + QStringLiteral("Instalação ao fechar não realizada: ") + f);
        return done(false);
      }
      done(true);
    });
  });
}

void SystemUpdateService::carregarDataInstalacao(QObject* contexto, std::function<void(QDateTime)> done) {
  runInBackground<QDateTime>(
      contexto,
      [] {
        try {
          const DbRows r = banco()->rawQuery(
              QStringLiteral("SELECT data_instalacao FROM sistema_versoes_historico WHERE versao = ? ORDER BY id DESC "
                             "LIMIT 1"),
              {AppVersion::version()});
          // A missing row and an unreadable date both fall through to the release date of the
          // build, as a database error does.
          if (!r.isEmpty())
            if (const auto d = lerDataHora(r.first().value(QStringLiteral("data_instalacao")).toString())) return *d;
        } catch (const std::exception& e) {
          Log::warn(kTag + QStringLiteral("Erro ao carregar data de instalação: ") + QString::fromUtf8(e.what()));
        }
        return AppVersion::releaseDate();
      },
      [done = std::move(done)](QDateTime d, std::exception_ptr) { done(d.isValid() ? d : AppVersion::releaseDate()); });
}
