#include "services/pdv/tela_descanso_service.h"

#include <QDate>

#include <algorithm>

#include "core/utils/log.h"

namespace {

bool tdLigadoSalvoZero(const std::optional<QString>& v) { return !v || v->trimmed() != QStringLiteral("0"); }
bool tdSoComUm(const std::optional<QString>& v) { return v && v->trimmed() == QStringLiteral("1"); }

std::optional<int> tdInteiro(const std::optional<QString>& v) {
  if (!v) return std::nullopt;
  bool ok = false;
  const int n = v->trimmed().toInt(&ok);
  return ok ? std::optional<int>(n) : std::nullopt;
}

}  // namespace

TelaDescansoService& TelaDescansoService::instance() {
  static TelaDescansoService s;
  return s;
}

TelaDescansoConfig TelaDescansoService::carregarConfiguracoes(const LeitorConfiguracao& ler) {
  TelaDescansoConfig c;
  if (!ler) return c;
  auto k = [&](const char* sufixo) { return ler(QStringLiteral("tela_descanso_") + QLatin1String(sufixo)); };
  c.ativo = tdLigadoSalvoZero(k("empresa_ativa"));
  if (const auto s = tdInteiro(k("tempo_inatividade_seg")))
    c.tempoInatividadeSeg = *s;
  else if (const auto m = tdInteiro(k("tempo_inatividade_min")))
    c.tempoInatividadeSeg = *m * 60;
  c.mostrarLogo = tdLigadoSalvoZero(k("mostrar_logo"));
  c.mostrarRelogio = tdLigadoSalvoZero(k("mostrar_relogio"));
  c.mostrarBoasVindas = tdLigadoSalvoZero(k("mostrar_boas_vindas"));
  if (const auto m = k("mensagem_boas_vindas")) c.mensagemBoasVindas = *m;
  c.sobreporLogoPropaganda = tdSoComUm(k("sobrepor_logo_propaganda"));
  c.sobreporRelogioPropaganda = tdSoComUm(k("sobrepor_relogio_propaganda"));
  c.todasCampanhas = tdLigadoSalvoZero(k("todas_campanhas"));
  if (const auto f = k("filiais_aplicaveis")) c.filiaisAplicaveis = *f;
  return c;
}

QList<CampanhaPropagandaModel> TelaDescansoService::obterCampanhasParaExibicao(const std::optional<QString>&,
                                                                               const std::optional<QString>&,
                                                                               const std::optional<QString>&) const {
  Log::info(QStringLiteral("[TelaDescanso] Campanhas de propaganda indisponíveis nesta versão."));
  return {};
}

int TelaDescansoService::duracaoSegundos(const CampanhaPropagandaModel& campanha) {
  return std::clamp(campanha.tempoTelaSegundos, 3, 120);
}

QString TelaDescansoService::dataPorExtenso(const QDate& data) {
  static const char* const dias[] = {"Segunda-feira", "Terça-feira", "Quarta-feira", "Quinta-feira",
                                     "Sexta-feira",   "Sábado",      "Domingo"};
  static const char* const meses[] = {"Janeiro", "Fevereiro", "Março",    "Abril",   "Maio",     "Junho",
                                      "Julho",   "Agosto",    "Setembro", "Outubro", "Novembro", "Dezembro"};
  if (!data.isValid()) return {};
  return QStringLiteral("%1, %2 de %3 de %4")
      .arg(QString::fromUtf8(dias[data.dayOfWeek() - 1]))
      .arg(data.day())
      .arg(QString::fromUtf8(meses[data.month() - 1]))
      .arg(data.year());
}
