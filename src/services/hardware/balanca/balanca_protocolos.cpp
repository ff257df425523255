/*
 * Turns the raw bytes of a counter scale into a weight in kilograms and a status, and holds the
 * table of supported protocols. A caller picks an entry with porCodigo, sends its request command
 * if it has one, and hands the received bytes to interpretar, which uses the entry's code to
 * choose between the frame reader and the text reader. The port itself is not touched here.
 */
#include "services/hardware/balanca/balanca_protocolos.h"

#include <QRegularExpression>

namespace {

constexpr char kStx = '\x02';
constexpr char kEtx = '\x03';
constexpr char kEnq = '\x05';

// STX <weight field> ETX, the Toledo/Filizola frame: 5 or 6 digits in grams, or a status
// filled with one letter ("IIIII" unstable, "NNNNN" negative, "SSSSS" overload).
std::optional<BalancaLeituraResultado> quadroStxEtx(const QByteArray& dados) {
  // The last STX wins, so when several frames arrived together the newest is read, and an ETX
  // counts only after it.
  const qsizetype ini = dados.lastIndexOf(kStx);
  if (ini < 0) return std::nullopt;
  const qsizetype fim = dados.indexOf(kEtx, ini);
  if (fim < 0) return std::nullopt;
  const QString campo = QString::fromLatin1(dados.mid(ini + 1, fim - ini - 1)).trimmed();
  BalancaLeituraResultado r;
  if (campo.isEmpty()) return std::nullopt;
  // The first character alone decides the status, in either case, and such a result leaves without
  // a weight assigned.
  const QChar c = campo.at(0).toUpper();
  if (c == QLatin1Char('I')) {
    r.status = BalancaStatus::instavel;
    return r;
  }
  if (c == QLatin1Char('N')) {
    r.status = BalancaStatus::negativo;
    return r;
  }
  if (c == QLatin1Char('S')) {
    r.status = BalancaStatus::sobrecarga;
    return r;
  }
  static const QRegularExpression soDigitos(QStringLiteral("^\\d{5,6}$"));
  if (!soDigitos.match(campo).hasMatch()) return std::nullopt;
  // Grams to kilograms: 01264 gives 1264 and then 1.264, stable; 00000 gives 0 and the zero
  // status.
  r.pesoKg = campo.toInt() / 1000.0;
  r.status = *r.pesoKg > 0 ? BalancaStatus::estavel : BalancaStatus::zero;
  return r;
}

// Text scales: the first number, "1.264" or "1,264" in kg, or bare digits in grams.
std::optional<BalancaLeituraResultado> textoAscii(const QByteArray& dados) {
  const QString texto = QString::fromLatin1(dados);
  static const QRegularExpression numero(QStringLiteral("(-?)(\\d+)(?:[\\.,](\\d{1,3}))?"));
  const auto m = numero.match(texto);
  if (!m.hasMatch()) return std::nullopt;
  BalancaLeituraResultado r;
  double peso = m.captured(3).isEmpty() ? m.captured(2).toInt() / 1000.0
                                        : (m.captured(2) + QLatin1Char('.') + m.captured(3)).toDouble();
  if (!m.captured(1).isEmpty()) {
    r.status = BalancaStatus::negativo;
    peso = -peso;
  } else if (texto.contains(QLatin1String("INST"), Qt::CaseInsensitive) ||
             texto.contains(QLatin1String("MOV"), Qt::CaseInsensitive)) {
    r.status = BalancaStatus::instavel;
  } else {
    r.status = peso > 0 ? BalancaStatus::estavel : BalancaStatus::zero;
  }
  r.pesoKg = peso;
  return r;
}

}  // namespace

std::optional<BalancaLeituraResultado> BalancaProtocolo::interpretar(const QByteArray& dados) const {
  if (codigo == QLatin1String("TOLEDO_PRT1") || codigo == QLatin1String("TOLEDO_CONTINUO") ||
      codigo == QLatin1String("FILIZOLA")) {
    return quadroStxEtx(dados);
  }
  // The frame is tried first because a status frame such as IIIII holds no digits and the text
  // reader would reject it.
  if (auto r = quadroStxEtx(dados)) return r;
  return textoAscii(dados);
}

namespace BalancaProtocolRegistry {

const QList<BalancaProtocolo>& todos() {
  // The first entry is also the fallback of porCodigo, so reordering the list changes what an
  // unknown code means.
  static const QList<BalancaProtocolo> lista{
      {QStringLiteral("TOLEDO_PRT1"), QStringLiteral("Toledo Protocolo 1 (P03 / Sob Demanda)"),
       QStringLiteral("ENQ pede o peso; resposta STX + peso em gramas + ETX."), false, QByteArray(1, kEnq)},
      {QStringLiteral("TOLEDO_CONTINUO"),
       QStringLiteral("Toledo Transmissão Contínua (P01 / P02)"),
       QStringLiteral("A balança transmite quadros STX ... ETX continuamente."),
       true,
       {}},
      {QStringLiteral("FILIZOLA"), QStringLiteral("Filizola (CS-15 / BP-15 / Platina)"),
       QStringLiteral("ENQ pede o peso; resposta STX + peso + ETX."), false, QByteArray(1, kEnq)},
      {QStringLiteral("URANO_POP"), QStringLiteral("Urano (Pop Light / Pop-Z / USE)"),
       QStringLiteral("ENQ pede o peso; resposta em texto."), false, QByteArray(1, kEnq)},
      {QStringLiteral("ELGIN"), QStringLiteral("Elgin (DP-15 / DP-30 / SA-110)"),
       QStringLiteral("ENQ pede o peso; resposta STX + peso + ETX ou texto."), false, QByteArray(1, kEnq)},
      {QStringLiteral("GENERICO_ASCII"),
       QStringLiteral("Genérico ASCII / NCI"),
       QStringLiteral("A balança envia o peso em texto continuamente."),
       true,
       {}},
  };
  return lista;
}

const BalancaProtocolo& porCodigo(const QString& codigo) {
  for (const BalancaProtocolo& p : todos()) {
    // Only the argument is normalised, so the codes in the table must stay in capitals.
    if (p.codigo == codigo.trimmed().toUpper()) return p;
  }
  return todos().first();
}

}  // namespace BalancaProtocolRegistry
