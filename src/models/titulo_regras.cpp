#include "models/titulo_regras.h"

#include <limits>

namespace TituloRegras {

qint64 saldoCentavos(const Valores& v) {
  if (isCancelado(v)) return 0;
  // a figure no title holds (refused by the writers' bounds) must not overflow the sum that shows it
  qint64 s = 0;
  if (__builtin_add_overflow(v.valorCentavos, v.jurosMultaCentavos, &s) ||
      __builtin_sub_overflow(s, v.descontoCentavos, &s) || __builtin_sub_overflow(s, v.liquidadoCentavos, &s))
    return std::numeric_limits<qint64>::max();
  return s < 0 ? 0 : s;
}

bool isCancelado(const Valores& v) { return v.status == QLatin1String("CANCELADO"); }

qint64 pagoAMaiorCentavos(const Valores& v) {
  if (isCancelado(v)) return 0;
  qint64 devido = 0;
  if (__builtin_add_overflow(v.valorCentavos, v.jurosMultaCentavos, &devido) ||
      __builtin_sub_overflow(devido, v.descontoCentavos, &devido))
    return 0;
  return v.liquidadoCentavos > devido ? v.liquidadoCentavos - devido : 0;
}

bool isQuitado(const Valores& v) {
  if (isCancelado(v)) return false;
  if (v.status == v.palavraQuitado) return true;
  if (saldoCentavos(v) >= 1) return false;
  return v.liquidadoCentavos > 0;
}

bool isParcial(const Valores& v) { return !isCancelado(v) && v.liquidadoCentavos > 0 && saldoCentavos(v) > 0; }

bool isVencido(const Valores& v, const QDate& hoje) {
  if (isQuitado(v) || isCancelado(v) || saldoCentavos(v) == 0) return false;
  return v.dataVencimento.toLocalTime().date() < hoje;
}

int diasAteVencimento(const Valores& v, const QDate& hoje) {
  return static_cast<int>(hoje.daysTo(v.dataVencimento.toLocalTime().date()));
}

QString statusDisplay(const Valores& v, const QString& palavraExibida, const QDate& hoje) {
  if (isCancelado(v)) return QStringLiteral("Cancelado");
  if (isQuitado(v)) return palavraExibida;
  const bool parcial = isParcial(v);
  const bool vencido = isVencido(v, hoje);
  if (parcial && vencido) return QStringLiteral("Parcial - Vencido");
  if (parcial) return QStringLiteral("Parcial");
  if (vencido) return QStringLiteral("Em atraso");
  const int dias = diasAteVencimento(v, hoje);
  if (dias < 0 || dias > 5) return QStringLiteral("Em aberto");
  return QStringLiteral("A vencer");
}

QString statusArmazenado(const Valores& v, const QString& palavraParcial) {
  if (isQuitado(v)) return v.palavraQuitado;
  if (isParcial(v)) return palavraParcial;
  if (isCancelado(v)) return QStringLiteral("CANCELADO");
  return QStringLiteral("PENDENTE");
}

bool preenchido(const std::optional<QString>& t) { return t && !t->trimmed().isEmpty(); }

bool isOrigemExterna(const std::optional<QString>& origemId, const std::optional<QString>& origemTipo) {
  if (preenchido(origemId)) return true;
  if (preenchido(origemTipo)) return *origemTipo != QLatin1String("MANUAL");
  return false;
}

}  // namespace TituloRegras
