/*
 * Turns the state of the sync service into the texts, tones and step states that the
 * synchronisation screen displays. `Retrato::de` copies the service's state into a snapshot and
 * derives the last cycle's outcome from the log entries; the cards, steps, notes and summary boxes
 * are then computed from that snapshot alone. The other functions format queue rows, conflict
 * rows, entity definitions and log lines passed in by the caller. The outcome logic depends on the
 * entries being newest first and on their exact type and description texts, so rewording those in
 * the service changes what is shown here.
 */
#include "screens/configuracoes/sincronizacao/sincronizacao_modelo.h"

#include "services/sync_service/sync_conflitos.h"

#include <QDateTime>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

#include "core/utils/plural.h"

#include "screens/configuracoes/sincronizacao/sincronizacao_kit.h"

using SincronizacaoKit::_formatarDataHora;
using SincronizacaoKit::_formatarNumero;

namespace SincronizacaoModelo {

namespace {

// A missing column and a database NULL both give an empty string, so callers can concatenate
// without checking.
QString textoLinhaSinc(const QVariantMap& linha, const char* chave) {
  const QVariant v = linha.value(QLatin1String(chave));
  return v.isNull() ? QString() : v.toString();
}

// "[TIPO] descrição: detalhes", as the service writes a typed entry into its lines.
QString caudaItemLogSinc(const SyncLogItem& item) {
  // Must match the service's own line format character for character: `linhasLogCard` compares
  // whole tails, and any difference would list an entry of this session twice.
  return QLatin1Char('[') + item.tipo + QStringLiteral("] ") + item.descricao + QStringLiteral(": ") + item.detalhes;
}

}  // namespace

// Copies everything at one point, so the cards drawn from one snapshot agree with each other even
// if the service moves on meanwhile.
Retrato Retrato::de(const SyncService& sync) {
  Retrato r;
  r.status = sync.status();
  r.pendentes = sync.pendentes();
  r.revividos = sync.revividos();
  // Revivals are contained in the service's conflict counts. They are taken out here because the
  // cards name them separately: 2 + 3 with 1 revival gives 4 conflicts and 1 revival.
  r.conflitos = sync.conflitos() + sync.conflitosCampos() - r.revividos;
  r.etapaAtual = sync.etapaAtual();
  r.sincronizando = sync.sincronizando();
  r.totalEnviados = sync.totalEnviados();
  r.totalRecebidos = sync.totalRecebidos();
  r.bytesEnviados = sync.bytesEnviadosFormatado();
  r.bytesRecebidos = sync.bytesRecebidosFormatado();
  r.duracaoUltimoCiclo = sync.duracaoUltimoCiclo();
  r.latenciaMs = sync.latenciaMs();
  r.ultimaSincronizacao = sync.ultimaSincronizacao();
  r.recusaAutorizacao = sync.recusaAutorizacao();
  r.logs = sync.logs();
  r.itensLog = sync.itensLog();
  r.entidades = sync.entidades();
  // Needs `itensLog` and `sincronizando` filled in first, and sets `erroUltimoCiclo` through the
  // pointer when the cycle failed.
  r.resultado = resultadoDosItens(r.itensLog, r.sincronizando, &r.erroUltimoCiclo);
  // the time of the last completed cycle survives a restart in its stored entry
  if (!r.ultimaSincronizacao)
    for (const SyncLogItem& item : r.itensLog)
      if (item.tipo == QLatin1String("SUCESSO") && item.descricao == QStringLiteral("Sincronização concluída")) {
        // The first match is the newest completed cycle, since the entries are newest first; going
        // on would overwrite it with an older time.
        r.ultimaSincronizacao = item.dataHora;
        break;
      }
  return r;
}

// Walks from the newest entry back to the first one that settles the outcome. While a cycle runs,
// its own entries are skipped up to and including its start marker, so the result is the previous
// cycle's. For the entries start, success, start, a running cycle gives `sucesso`, while with no
// cycle running the newest start has no outcome and gives `incompleto`.
ResultadoCiclo Retrato::resultadoDosItens(const QList<SyncLogItem>& itens, bool cicloEmCurso, QString* erro) {
  bool pularAtual = cicloEmCurso;
  for (const SyncLogItem& item : itens) {
    const QString& d = item.descricao;
    if (d == QStringLiteral("Iniciando sincronização")) {
      if (pularAtual) {
        // Only the newest start marker belongs to the running cycle; the next one met counts as an
        // older cycle without an outcome.
        pularAtual = false;
        continue;
      }
      // a cycle started and wrote no outcome: it ended without pushing and pulling everything
      return ResultadoCiclo::incompleto;
    }
    // If the running cycle's start marker is not in the list, everything is skipped and the result
    // is `nenhum`.
    if (pularAtual) continue;
    if (item.tipo == QLatin1String("SUCESSO") && d == QStringLiteral("Sincronização concluída"))
      return ResultadoCiclo::sucesso;
    if (item.tipo == QLatin1String("ERRO") &&
        (d == QStringLiteral("Falha na conexão") || d == QStringLiteral("Falha na sincronização"))) {
      // Written only for a failure and otherwise left untouched, so the caller should pass an
      // empty string. A null pointer is accepted when the text is not needed.
      if (erro) *erro = item.detalhes;
      return d == QStringLiteral("Falha na conexão") ? ResultadoCiclo::semConexao : ResultadoCiclo::falha;
    }
  }
  return ResultadoCiclo::nenhum;
}

// The current status decides first when it is conclusive; the log's outcome is used only between
// cycles. Step 1 is the connecting step, so a running cycle has reached the server from step 2 on.
// An `incompleto` cycle counts as reached, whereas `falha` and `semConexao` do not.
bool Retrato::servidorAlcancado() const {
  if (status == SyncStatusState::offline) return false;
  if (status == SyncStatusState::upToDate) return true;
  if (sincronizando) return etapaAtual >= 2;
  return resultado == ResultadoCiclo::sucesso || resultado == ResultadoCiclo::incompleto;
}

// Returns five cards in a fixed order; each block below adds exactly one, whichever branch it
// takes.
QList<CartaoKpi> cartoesKpi(const Retrato& r, const std::optional<BootstrapDiagnosticInfo>& diagnostico) {
  QList<CartaoKpi> out;
  // A missing diagnostic is shown like an unfinished bootstrap, so the card reads "Pendente" until
  // a report says "Concluído".
  if (diagnostico && diagnostico->estadoBootstrap == QStringLiteral("Concluído"))
    out << CartaoKpi{QStringLiteral("Sincronização inicial"), QStringLiteral("Concluída"),
                     QStringLiteral("Base operacional carregada"), QStringLiteral("Pronto"), Tom::verde};
  else
    out << CartaoKpi{QStringLiteral("Sincronização inicial"), QStringLiteral("Pendente"),
                     QStringLiteral("Aguardando inicialização"), QStringLiteral("Incompleto"), Tom::amarelo};
  // Covers `semConexao`, `falha` and `incompleto`. The card's time remains that of the last
  // completed cycle, so the subtitle and the red tone are what tell that a later one failed.
  const bool falhou = r.resultado != ResultadoCiclo::nenhum && r.resultado != ResultadoCiclo::sucesso;
  const QString subtituloUltima = !falhou && r.ultimaSincronizacao ? QStringLiteral("Concluída com sucesso")
                                  : falhou                         ? QStringLiteral("Último ciclo não concluído")
                                                                   : QStringLiteral("Nunca executada");
  // The duration has a floor of one second, so a cycle that rounds to 0 reads "1s".
  out << CartaoKpi{QStringLiteral("Última sincronização"), _formatarDataHora(r.ultimaSincronizacao), subtituloUltima,
                   QStringLiteral("Duração: %1s").arg(std::max(1, r.duracaoUltimoCiclo)),
                   falhou ? Tom::vermelho : Tom::neutro};
  // A refusal comes before every connection state, since it explains more than connected or
  // disconnected would; the server's own text becomes the subtitle. "Não verificado" is kept for a
  // terminal with no outcome yet that is not known to be offline.
  if (r.recusaAutorizacao)
    out << CartaoKpi{QStringLiteral("Servidor"), QStringLiteral("Acesso recusado"), *r.recusaAutorizacao,
                     QStringLiteral("Não autorizado"), Tom::vermelho};
  else if (r.servidorAlcancado())
    out << CartaoKpi{QStringLiteral("Servidor"), QStringLiteral("Conectado"),
                     QStringLiteral("Respondeu no último ciclo"), QStringLiteral("Online"), Tom::verde};
  else if (r.resultado == ResultadoCiclo::nenhum && r.status != SyncStatusState::offline)
    out << CartaoKpi{QStringLiteral("Servidor"), QStringLiteral("Não verificado"),
                     QStringLiteral("Nenhum ciclo executado"), QStringLiteral("Aguardando"), Tom::neutro};
  else
    out << CartaoKpi{QStringLiteral("Servidor"), QStringLiteral("Desconectado"),
                     QStringLiteral("Sem conexão com a nuvem"), QStringLiteral("Offline"), Tom::vermelho};
  // An empty queue alone does not prove a synchronisation, so "Sincronizado" also requires a
  // completed cycle; otherwise the badge only says the queue is empty.
  if (r.pendentes > 0)
    out << CartaoKpi{QStringLiteral("Dados aguardando envio"), _formatarNumero(r.pendentes),
                     QStringLiteral("Alterações na fila de envio"), QStringLiteral("Fila ativa"), Tom::laranja};
  else
    out << CartaoKpi{QStringLiteral("Dados aguardando envio"), QStringLiteral("0"),
                     QStringLiteral("Alterações na fila de envio"),
                     r.cicloConcluido() ? QStringLiteral("Sincronizado") : QStringLiteral("Fila vazia"), Tom::primaria};
  // what the server holds for this terminal is only known after a completed cycle
  if (r.cicloConcluido())
    out << CartaoKpi{QStringLiteral("Dados aguardando recebimento"), QStringLiteral("0"),
                     QStringLiteral("Atualizações na nuvem"), QStringLiteral("Em dia"), Tom::primaria};
  else
    out << CartaoKpi{QStringLiteral("Dados aguardando recebimento"), QStringLiteral("—"),
                     QStringLiteral("Atualizações na nuvem"), QStringLiteral("Não verificado"), Tom::neutro};
  return out;
}

// With `etapaAtual` 3 in a running cycle, steps 1 and 2 are done, 3 is active, and 4 and 5 are
// pending. Without a running cycle, step 3 would be pending too.
EstadoEtapa estadoEtapa(int numero, int etapaAtual, bool sincronizando) {
  if (numero < etapaAtual) return EstadoEtapa::concluida;
  if (sincronizando && numero == etapaAtual) return EstadoEtapa::ativa;
  return EstadoEtapa::pendente;
}

// Lists the five steps with their texts first, then sets state and connector in one pass, because
// both depend on how many steps are done.
QList<Etapa> etapas(const Retrato& r) {
  // During a cycle `resultado` still describes the previous one, so an earlier success must not
  // mark the running cycle as finished.
  const bool concluido = !r.sincronizando && r.cicloConcluido();
  const bool alcancado = r.servidorAlcancado();
  const QString conexao = alcancado ? QStringLiteral("Servidor online")
                          : r.resultado == ResultadoCiclo::nenhum && !r.sincronizando
                              ? QStringLiteral("Aguardando")
                              : QStringLiteral("Servidor desconectado");
  // A running cycle already carries the final text on step 5; the step's state, not its text,
  // tells that it has not got there yet.
  const QString fim = r.sincronizando || concluido            ? QStringLiteral("Sincronização concluída")
                      : r.resultado == ResultadoCiclo::nenhum ? QStringLiteral("Aguardando")
                                                              : QStringLiteral("Não concluída");
  QList<Etapa> out = {
      {1, QStringLiteral("Conectando"), conexao, QStringLiteral("1s")},
      {2, QStringLiteral("Verificando versão"), QStringLiteral("Compatível"), QStringLiteral("1s")},
      {3, QStringLiteral("Enviando dados"),
       Plural::contagem(r.totalEnviados, QStringLiteral("registro"), QStringLiteral("registros")),
       QString::number(r.duracaoUltimoCiclo) + QLatin1Char('s')},
      {4, QStringLiteral("Recebendo dados"),
       Plural::contagem(r.totalRecebidos, QStringLiteral("registro"), QStringLiteral("registros")),
       QStringLiteral("1s")},
      {5, QStringLiteral("Finalizando"), fim, QStringLiteral("1s")},
  };
  // between cycles a step is done only when the last cycle completed it
  const int feitas = r.sincronizando ? r.etapaAtual : concluido ? 6 : 0;
  // Between cycles `feitas` is 6 or 0: 6 is above every step number, so all five become done, and
  // 0 leaves all of them pending.
  for (Etapa& e : out) {
    e.estado = r.sincronizando ? estadoEtapa(e.numero, r.etapaAtual, true)
                               : (e.numero < feitas ? EstadoEtapa::concluida : EstadoEtapa::pendente);
    // A connector joins a step to the next, so step 5 has none. With `feitas` 3, connectors 1 and
    // 2 are green; with 6, connectors 1 to 4 are.
    e.conectorVerde = e.numero < 5 && e.numero < std::min(feitas, 5);
  }
  return out;
}

namespace {

// Returns a whole sentence with its full stop, because callers append it to other sentences. Zero
// and negative counts share the first text.
QString aguardandoEnvio(int pendentes) {
  if (pendentes < 1) return QStringLiteral("Nenhum registro aguardando envio.");
  return Plural::contagem(pendentes, QStringLiteral("registro aguardando"), QStringLiteral("registros aguardando")) +
         QStringLiteral(" envio.");
}

}  // namespace

// The order of the checks is the priority: running cycle, lost connection, outcome of the last
// cycle, leftovers, and green only when nothing else applied. `notaResumo` relies on green meaning
// exactly that.
CartaoAcao cartaoAcao(const Retrato& r) {
  const QString botao = QStringLiteral("Sincronizar agora");
  if (r.sincronizando)
    return {QStringLiteral("Sincronizando dados..."), QStringLiteral("Aguarde o processamento dos lotes..."),
            QStringLiteral("Sincronizando..."), false, Tom::primaria};
  // An offline status wins over a successful last cycle, as the card describes the present
  // connection.
  if (r.status == SyncStatusState::offline || r.resultado == ResultadoCiclo::semConexao)
    return {QStringLiteral("Servidor desconectado"),
            QStringLiteral("Sem conexão com o servidor. ") + aguardandoEnvio(r.pendentes), botao, true, Tom::vermelho};
  switch (r.resultado) {
    case ResultadoCiclo::nenhum:
      return {QStringLiteral("Sincronização ainda não executada"), aguardandoEnvio(r.pendentes), botao, true,
              Tom::amarelo};
    case ResultadoCiclo::falha:
    case ResultadoCiclo::incompleto: {
      // The cause is added only when the log gave one, which an `incompleto` cycle does not. With
      // the error "X" and an empty queue the text reads "A última sincronização não foi concluída:
      // X. Nenhum registro aguardando envio."
      QString sub = QStringLiteral("A última sincronização não foi concluída");
      sub += r.erroUltimoCiclo.isEmpty() ? QStringLiteral(". ")
                                         : QStringLiteral(": ") + r.erroUltimoCiclo + QStringLiteral(". ");
      return {QStringLiteral("Sincronização não concluída"), sub + aguardandoEnvio(r.pendentes), botao, true,
              Tom::vermelho};
    }
    // `semConexao` has already returned above and is listed so that the switch names each outcome;
    // `sucesso` goes on to the check for leftovers.
    case ResultadoCiclo::sucesso:
    case ResultadoCiclo::semConexao:
      break;
  }
  // A completed cycle can still leave changes queued or conflicts to look at, which turns the card
  // orange instead of green.
  if (r.pendentes > 0 || r.conflitos > 0 || r.revividos > 0) {
    // Each part is a full sentence, so joining them with a space reads correctly for any
    // combination.
    QStringList partes;
    if (r.pendentes > 0) partes << aguardandoEnvio(r.pendentes);
    if (r.conflitos > 0)
      partes << Plural::contagem(r.conflitos, QStringLiteral("alteração em conflito"),
                                 QStringLiteral("alterações em conflito")) +
                    QStringLiteral(" com outro terminal na aba Pendências.");
    // a revival is no conflict: the card names it as the tab does
    if (r.revividos > 0)
      partes << Plural::contagem(r.revividos, QStringLiteral("registro excluído aqui voltou"),
                                 QStringLiteral("registros excluídos aqui voltaram")) +
                    QStringLiteral(" a ficar ativo%1 por um movimento de outro terminal, na aba Pendências.")
                        .arg(r.revividos == 1 ? QString() : QStringLiteral("s"));
    return {QStringLiteral("Sincronização com pendências"),
            QStringLiteral("O último ciclo foi concluído; ") + partes.join(QLatin1Char(' ')), botao, true,
            Tom::laranja};
  }
  return {QStringLiteral("Sincronização concluída!"), QStringLiteral("O último ciclo enviou e recebeu todos os dados."),
          botao, true, Tom::verde};
}

// Takes its verdict from `cartaoAcao`, so the note and the card cannot contradict each other. For
// any tone but green it repeats the card's title and subtitle and adds where the data stays
// meanwhile.
Nota notaResumo(const Retrato& r) {
  const CartaoAcao a = cartaoAcao(r);
  if (a.tom == Tom::verde)
    return {QStringLiteral("Tudo funcionando normalmente"),
            QStringLiteral("Seu terminal está enviando e recebendo todos os dados. Em caso de falhas, os dados ficam "
                           "salvos localmente e são enviados automaticamente quando a conexão voltar."),
            Tom::verde};
  return {a.titulo,
          a.subtitulo + QStringLiteral(" Os dados ficam salvos neste computador e são enviados quando a conexão "
                                       "voltar."),
          a.tom};
}

// The index is the tab's position, so reordering the tabs means reordering these cases. Only the
// pending tab shows the count; an unknown index gives an empty label.
QString rotuloAba(int indice, int pendentes) {
  switch (indice) {
    case 0:
      return QStringLiteral("Tabelas e Módulos");
    case 1:
      return QStringLiteral("Dados Enviados");
    case 2:
      return QStringLiteral("Dados Recebidos");
    case 3:
      return QStringLiteral("Pendências (%1)").arg(pendentes);
    case 4:
      return QStringLiteral("Histórico");
    case 5:
      return QStringLiteral("Configurações");
    default:
      return {};
  }
}

// The first match wins and the comparison is case-sensitive. "[ERRO] Falha na conexão" contains
// neither success word and gets the error icon; a line with none of the words gets the info icon.
IconeLog iconeLog(const QString& linha) {
  if (linha.contains(QLatin1String("SUCESSO")) || linha.contains(QStringLiteral("concluída"))) return IconeLog::sucesso;
  if (linha.contains(QLatin1String("ERRO")) || linha.contains(QLatin1String("Falha"))) return IconeLog::erro;
  if (linha.contains(QLatin1String("ALERTA")) || linha.contains(QLatin1String("novamente"))) return IconeLog::alerta;
  return IconeLog::info;
}

// Joins this session's lines with the stored entries without showing an event twice. The session
// lines come first, newest on top, followed by the stored entries that no line accounts for.
QStringList linhasLogCard(const QStringList& linhas, const QList<SyncLogItem>& itens) {
  static const QRegularExpression hora(QStringLiteral("^\\[\\d{2}:\\d{2}:\\d{2}\\] "));
  // a typed entry of this session is in the lines too (with its time): count those tails
  QHash<QString, int> naMemoria;
  for (const QString& l : linhas) {
    const QRegularExpressionMatch m = hora.match(l);
    // The time prefix is cut so that a line can equal an entry's tail; a line without the prefix
    // is counted whole. A count is kept rather than a set, because the same event can occur
    // several times in a session.
    naMemoria[m.hasMatch() ? l.mid(m.capturedLength()) : l] += 1;
  }
  QStringList out;
  out.reserve(linhas.size() + itens.size());
  // The lines are walked backwards to match the newest-first order of the entries.
  for (auto it = linhas.crbegin(); it != linhas.crend(); ++it) out << *it;
  // the entries are newest first, so this session's ones are met before older equal ones
  for (const SyncLogItem& item : itens) {
    const QString cauda = caudaItemLogSinc(item);
    auto achado = naMemoria.find(cauda);
    if (achado != naMemoria.end() && achado.value() > 0) {
      // One line hides one entry. With two equal lines and three equal entries, the two newest
      // entries are dropped and the oldest is still listed.
      --achado.value();
      continue;
    }
    // A stored entry may come from another day, so it shows its date, unlike the session lines.
    out << QLatin1Char('[') + item.dataHora.toLocalTime().toString(QStringLiteral("dd/MM HH:mm:ss")) +
               QStringLiteral("] ") + cauda;
  }
  return out;
}

// Builds the four summary boxes. Without a completed cycle no table counts as synchronised, even
// when its queue is empty.
QList<CaixaResumo> caixasResumo(const Retrato& r) {
  const QString registro = QStringLiteral("registro"), registros = QStringLiteral("registros");
  const int total = static_cast<int>(r.entidades.size());
  // a table is synchronised when a completed cycle left none of its changes queued
  const int emDia =
      r.cicloConcluido()
          ? static_cast<int>(std::count_if(r.entidades.cbegin(), r.entidades.cend(),
                                           [](const SyncEntityDefinition& e) { return e.pendingCount < 1; }))
          : 0;
  // Integer division rounds down, so 2 of 3 tables gives 66% and 100% appears only when every
  // table is up to date. An empty registry gives 0 instead of dividing by zero.
  const int pct = total > 0 ? emDia * 100 / total : 0;
  return {
      {QStringLiteral("Total enviado"), Plural::contagem(r.totalEnviados, registro, registros), r.bytesEnviados},
      {QStringLiteral("Total recebido"), Plural::contagem(r.totalRecebidos, registro, registros), r.bytesRecebidos},
      {QStringLiteral("Tabelas sincronizadas"), QStringLiteral("%1 de %2").arg(emDia).arg(total),
       QStringLiteral("%1%").arg(pct)},
      {QStringLiteral("Tempo total"),
       r.duracaoUltimoCiclo > 0
           ? Plural::contagem(r.duracaoUltimoCiclo, QStringLiteral("segundo"), QStringLiteral("segundos"))
           : QStringLiteral("—"),
       r.ultimaSincronizacao
           ? QStringLiteral("Concluída às ") + r.ultimaSincronizacao->toLocalTime().toString(QStringLiteral("HH:mm:ss"))
           : QStringLiteral("Nunca executada")},
  };
}

// Only the exact status "ERROR" counts; a missing status is not an error.
bool pendenciaComErro(const QVariantMap& linha) {
  const QString status = textoLinhaSinc(linha, "status");
  return status == QLatin1String("ERROR");
}

QString tituloPendencia(const QVariantMap& linha) {
  return textoLinhaSinc(linha, "entity") + QStringLiteral(" (ID: ") + textoLinhaSinc(linha, "entity_id") +
         QLatin1Char(')');
}

QString subtituloPendencia(const QVariantMap& linha) {
  // The trailing space separates the optional error text that may follow.
  QString s = QStringLiteral("Operação: ") + textoLinhaSinc(linha, "operation") + QStringLiteral(" • Tentativas: ") +
              textoLinhaSinc(linha, "attempts") + QLatin1Char(' ');
  const QVariant erro = linha.value(QStringLiteral("last_error"));
  if (erro.isValid() && !erro.isNull()) s += QStringLiteral("• Erro: ") + erro.toString();
  return s;
}

QString cabecalhoPendencias(int linhas) {
  return Plural::contagem(linhas, QStringLiteral("registro aguardando"), QStringLiteral("registros aguardando")) +
         QStringLiteral(" processamento.");
}

QString cabecalhoConflitosCampos(int linhas) {
  return Plural::contagem(linhas, QStringLiteral("campo alterado"), QStringLiteral("campos alterados")) +
         QStringLiteral(" aqui e em outro terminal: ficou o valor que chegou primeiro ao servidor.");
}

// Counts the rows by kind and writes one sentence for each kind present, in a fixed order: fields,
// unified records, repeated codes, revivals.
QString cabecalhoConflitosCampos(const QList<QVariantMap>& linhas) {
  // each kind says what happened to it: only a field changed on two terminals kept the value
  // that reached the server first; a record made on two is one now, whichever came first
  int campos = 0, revividos = 0, codigos = 0;
  QSet<QString> unificados;
  for (const QVariantMap& l : linhas) switch (SyncConflitos::tipoDe(l)) {
      case TipoConflito::campo:
        ++campos;
        break;
      case TipoConflito::reativacao:
        ++revividos;
        break;
      case TipoConflito::codigoRepetido:
        ++codigos;
        break;
      case TipoConflito::gemeo:
      case TipoConflito::conta:
        // A unified record can have several rows, so records are counted rather than rows: three
        // rows for one record add 1. The table is part of the key because the same id may exist in
        // two tables.
        unificados.insert(textoLinhaSinc(l, "tabela") + QLatin1Char('\n') + textoLinhaSinc(l, "registro_id"));
        break;
    }
  QStringList partes;
  // An empty list still gets the field sentence with a count of zero, so the header is never
  // blank.
  if (campos > 0 || linhas.isEmpty()) partes << cabecalhoConflitosCampos(campos);
  if (!unificados.isEmpty())
    partes << Plural::contagem(static_cast<int>(unificados.size()), QStringLiteral("registro feito"),
                               QStringLiteral("registros feitos")) +
                  (unificados.size() == 1 ? QStringLiteral(" aqui e em outro terminal e unificado")
                                          : QStringLiteral(" aqui e em outro terminal e unificados")) +
                  QStringLiteral(": cada linha diz o que ficou.");
  if (codigos > 0)
    partes << Plural::contagem(codigos, QStringLiteral("código interno usado"),
                               QStringLiteral("códigos internos usados")) +
                  QStringLiteral(" por dois produtos: dê um código novo a um deles.");
  if (revividos > 0)
    partes << Plural::contagem(revividos, QStringLiteral("registro excluído aqui voltou"),
                               QStringLiteral("registros excluídos aqui voltaram")) +
                  QStringLiteral(" a ficar ativo%1 por um movimento de outro terminal.")
                      .arg(revividos == 1 ? QString() : QStringLiteral("s"));
  return partes.join(QLatin1Char(' '));
}

QString tituloConflitoCampo(const QVariantMap& linha) { return SyncConflitos::titulo(linha); }

// The time is added only when `criado_em` parses as an ISO date, and is converted to local time;
// otherwise the row shows just the values.
QString subtituloConflitoCampo(const QVariantMap& linha) {
  QString s = SyncConflitos::valores(linha);
  const QDateTime quando = QDateTime::fromString(textoLinhaSinc(linha, "criado_em"), Qt::ISODateWithMs);
  if (quando.isValid())
    s += QStringLiteral(" • em ") + quando.toLocalTime().toString(QStringLiteral("dd/MM/yyyy HH:mm"));
  return s;
}

QString tituloEnviado(const QVariantMap& linha) {
  return textoLinhaSinc(linha, "entity") + QStringLiteral(" (") + textoLinhaSinc(linha, "entity_id") + QLatin1Char(')');
}

// `synced_at` is shown as stored, without conversion; a row without it reads "Confirmado".
QString subtituloEnviado(const QVariantMap& linha) {
  const QVariant quando = linha.value(QStringLiteral("synced_at"));
  const QString q = quando.isValid() && !quando.isNull() ? quando.toString() : QStringLiteral("Confirmado");
  return QStringLiteral("Operação: ") + textoLinhaSinc(linha, "operation") + QStringLiteral(" • Sincronizado em: ") + q;
}

QList<Modulo> modulos(const QList<SyncEntityDefinition>& entidades) {
  QList<Modulo> out{{QStringLiteral("TODOS"), static_cast<int>(entidades.size())}};
  for (const SyncEntityDefinition& e : entidades) {
    auto it = std::find_if(out.begin() + 1, out.end(), [&](const Modulo& m) { return m.nome == e.moduleGroup; });
    if (it == out.end())
      out << Modulo{e.moduleGroup, 1};
    else
      ++it->quantidade;
  }
  return out;
}

QList<SyncEntityDefinition> filtrarEntidades(const QList<SyncEntityDefinition>& entidades, const QString& filtro,
                                             const QString& modulo) {
  // A search of only spaces becomes empty and filters nothing.
  const QString s = filtro.trimmed().toLower();
  QList<SyncEntityDefinition> out;
  for (const SyncEntityDefinition& e : entidades) {
    if (modulo != QLatin1String("TODOS") && modulo != e.moduleGroup) continue;
    if (!s.isEmpty()) {
      const bool acha = e.label.toLower().contains(s) || e.localTable.toLower().contains(s) ||
                        e.serverEntity.toLower().contains(s) || e.moduleGroup.toLower().contains(s) ||
                        e.key.toLower().contains(s);
      if (!acha) continue;
    }
    out << e;
  }
  return out;
}

QString contadorTabelas(int mostradas, int total) {
  return QStringLiteral("%1 de %2 tabelas").arg(mostradas).arg(total);
}

// There is no default case, so a compiler with switch warnings can point out a new direction that
// has no label; a value outside the enum gives an empty one.
QString rotuloFluxo(SyncDirection d) {
  switch (d) {
    case SyncDirection::bidirecional:
      return QStringLiteral("Bidirecional");
    case SyncDirection::envio:
      return QStringLiteral("Envio");
    case SyncDirection::recebimento:
      return QStringLiteral("Recebimento");
    case SyncDirection::somenteLocal:
      return QStringLiteral("Somente Local");
    case SyncDirection::somenteServidor:
      return QStringLiteral("Somente Servidor");
    case SyncDirection::cacheDerivado:
      return QStringLiteral("Cache Derivado");
    case SyncDirection::tecnicaInfra:
      return QStringLiteral("Infraestrutura");
  }
  return {};
}

Tom tomFluxo(SyncDirection d) {
  switch (d) {
    case SyncDirection::bidirecional:
      return Tom::azul;
    case SyncDirection::envio:
      return Tom::verde;
    case SyncDirection::recebimento:
      return Tom::celeste;
    // The directions that do not exchange ordinary data, such as local-only or derived cache,
    // share the grey tone, and so would a newly added one.
    default:
      return Tom::cinza;
  }
}

QString nomeDirecao(SyncDirection d) {
  switch (d) {
    case SyncDirection::bidirecional:
      return QStringLiteral("BIDIRECIONAL");
    case SyncDirection::envio:
      return QStringLiteral("ENVIO");
    case SyncDirection::recebimento:
      return QStringLiteral("RECEBIMENTO");
    case SyncDirection::somenteLocal:
      return QStringLiteral("SOMENTELOCAL");
    case SyncDirection::somenteServidor:
      return QStringLiteral("SOMENTESERVIDOR");
    case SyncDirection::cacheDerivado:
      return QStringLiteral("CACHEDERIVADO");
    case SyncDirection::tecnicaInfra:
      return QStringLiteral("TECNICAINFRA");
  }
  return {};
}

// Returns the enumerator's own spelling, which the entity details show as it is.
QString nomeEstrategia(SyncConflictStrategy s) {
  switch (s) {
    case SyncConflictStrategy::transacaoImutavel:
      return QStringLiteral("transacaoImutavel");
    case SyncConflictStrategy::servidorAutoridade:
      return QStringLiteral("servidorAutoridade");
    case SyncConflictStrategy::versaoMonotonica:
      return QStringLiteral("versaoMonotonica");
  }
  return {};
}

// Queued changes take precedence over a completed cycle; with none queued, only a completed cycle
// makes the entity "Sincronizado".
QString statusEntidade(const SyncEntityDefinition& e, bool cicloConcluido) {
  if (e.pendingCount > 0)
    return Plural::contagem(e.pendingCount, QStringLiteral("pendente"), QStringLiteral("pendentes"));
  return cicloConcluido ? QStringLiteral("Sincronizado") : QStringLiteral("Não sincronizado");
}

QList<LinhaDetalhe> detalhesEntidade(const SyncEntityDefinition& e) {
  return {
      {QStringLiteral("Tabela neste computador"), e.localTable},
      {QStringLiteral("Tabela no servidor"), e.serverEntity},
      {QStringLiteral("Direção do Fluxo"),
       e.todosRecebem ? nomeDirecao(e.direction) + QStringLiteral(" (recebido por todos os terminais)")
                      : nomeDirecao(e.direction)},
      {QStringLiteral("Prioridade Relacional"), QStringLiteral("Nível %1").arg(e.priority)},
      {QStringLiteral("Estratégia de Conflito"), nomeEstrategia(e.conflictStrategy)},
      {QStringLiteral("Registros Locais"), QString::number(e.localCount)},
      {QStringLiteral("Registros Servidor"), QString::number(e.serverCount)},
      {QStringLiteral("Pendências na Outbox"), QString::number(e.pendingCount)},
      // the registry keeps no time per entity
      {QStringLiteral("Última Sincronização"), QStringLiteral("Pendente")},
  };
}

// The third field of a row marks it as an error; the "Erros:" row sets it only for a count above
// zero.
QList<LinhaDetalhe> detalhesBootstrap(const BootstrapDiagnosticInfo& d) {
  QList<LinhaDetalhe> out = {
      {QStringLiteral("Instalação:"), d.estadoInstalacao},
      {QStringLiteral("Bootstrap:"), d.estadoBootstrap},
      {QStringLiteral("Iniciado:"), d.iniciadoEm.value_or(QStringLiteral("Não registrado"))},
      {QStringLiteral("Finalizado:"), d.concluidoEm.value_or(QStringLiteral("Pendente"))},
      {QStringLiteral("Empresa:"), d.empresa},
      {QStringLiteral("Filial:"), d.filial},
      {QStringLiteral("Terminal:"), d.terminal},
      {QStringLiteral("Cursor inicial:"), QString::number(d.cursorInicial)},
      {QStringLiteral("Cursor atual:"), QString::number(d.cursorAtual)},
      {QStringLiteral("Entidades:"),
       QStringLiteral("%1/%2 concluídas").arg(d.entidadesConcluidas).arg(d.totalEntidades)},
      {QStringLiteral("Erros:"), QString::number(d.erros), d.erros > 0},
  };
  // A stored but empty error text adds no row, the same as an absent one.
  if (d.ultimoErro && !d.ultimoErro->isEmpty())
    out << LinhaDetalhe{QStringLiteral("Último erro:"), *d.ultimoErro, true};
  return out;
}

QString tituloHistorico(const Retrato& r) {
  return QStringLiteral("Último ciclo completo: ") + _formatarDataHora(r.ultimaSincronizacao);
}

// The duration is shown as measured, without the one-second floor of the summary card.
QString subtituloHistorico(const Retrato& r) {
  // Chained `arg` calls fill the lowest remaining marker, so the values must follow the order %1
  // to %4; being numbers, they cannot introduce a new marker.
  return QStringLiteral("Duração: %1s • Latência: %2ms • Enviados: %3 • Recebidos: %4")
      .arg(r.duracaoUltimoCiclo)
      .arg(r.latenciaMs)
      .arg(r.totalEnviados)
      .arg(r.totalRecebidos);
}

}  // namespace SincronizacaoModelo
