/*
 * Records a label job, sends its labels to a printer's spooler and closes the record with the
 * outcome. despacharImpressao builds the job, passes the access guard and stores the attempt
 * before it prints, so an error up to that point leaves through the caller and later ones end up
 * in the result. _enviarParaSpooler resolves the printer's name, then picks a path: raster bytes
 * from montarBytesTermicos sent raw, or the given PDF handed to an external program. Price-change
 * pendings are served only after the spooler accepted the job. The database and clock given to the
 * constructor are shared with the repository and PriceService.
 */
#include "services/labels/printer_service.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

#include <algorithm>
#include <cmath>

#include "core/utils/clock.h"
#include "core/utils/log.h"
#include "core/utils/uuid_util.h"
#include "platform/impressoras/impressora_backend.h"
#include "repositories/etiqueta_trabalho_repository.h"
#include "services/auth/guarda_de_acesso.h"
#include "services/labels/etiqueta_render_service.h"
#include "services/pricing/price_service.h"
#include "services/printing/impressao_service.h"

namespace {

const QString kLinha = QString(64, QLatin1Char('='));

// Keys must be lower case, because contemAlgum lowers only the printer's name. A key matches
// anywhere in that name: "EPSON TM-T20" matches through "tm-" and "t20".
const QStringList kTermicas{
    QStringLiteral("tm-"),     QStringLiteral("tm "),      QStringLiteral("t20"),
    QStringLiteral("t88"),     QStringLiteral("receipt"),  QStringLiteral("thermal"),
    QStringLiteral("térmica"), QStringLiteral("termica"),  QStringLiteral("cupom"),
    QStringLiteral("pos"),     QStringLiteral("elgin"),    QStringLiteral("bematech"),
    QStringLiteral("daruma"),  QStringLiteral("dr700"),    QStringLiteral("dr800"),
    QStringLiteral("mp-4200"), QStringLiteral("i9"),       QStringLiteral("i7"),
    QStringLiteral("diebold"), QStringLiteral("epson tm"), QStringLiteral("generic / text only")};
// Some keys end in a blank, so they match only when more text follows: "i9 " is found in "i9 usb"
// but not in a name that ends in "i9", which "elgin i9" covers for that maker.
const QStringList kCortadores{QStringLiteral("tm-t20"),   QStringLiteral("tm-t88"),    QStringLiteral("tm-t70"),
                              QStringLiteral("tm-t81"),   QStringLiteral("tm-t82"),    QStringLiteral("tm-t90"),
                              QStringLiteral("tm-u220"),  QStringLiteral("mp-4200"),   QStringLiteral("mp-100"),
                              QStringLiteral("elgin i9"), QStringLiteral("i9 "),       QStringLiteral("i7 "),
                              QStringLiteral("bematech"), QStringLiteral("argox"),     QStringLiteral("zebra"),
                              QStringLiteral("datamax"),  QStringLiteral("honeywell"), QStringLiteral("tsc "),
                              QStringLiteral("godex"),    QStringLiteral("sato "),     QStringLiteral("citizen ")};

// ESC/POS commands: ESC d n feeds n lines, here 2 between labels and 4 at the end, and GS V cuts
// the paper. The lengths are given explicitly because the cut ends in a zero byte, which a
// QByteArray built from a plain C string would drop.
const QByteArray kAvancoCurto("\x1b\x64\x02", 3);
const QByteArray kAvancoFinal("\x1b\x64\x04", 3);
const QByteArray kCorte("\x1d\x56\x42\x00", 4);

// An empty name matches no key, so the decision then rests on the label model alone.
bool contemAlgum(const QString& nome, const QStringList& chaves) {
  const QString n = nome.toLower();
  for (const QString& k : chaves)
    if (n.contains(k)) return true;
  return false;
}

bool nomePadrao(const QString& n) { return ImpressoraBackend::isNomePadraoSistema(n); }

// Only builds a path, from the prefix, the current epoch milliseconds and the extension. Creating
// and removing the file is left to the caller.
QString arquivoTemporario(const QString& prefixo, const QString& extensao) {
  return QDir(QStandardPaths::writableLocation(QStandardPaths::TempLocation))
      .filePath(prefixo + QString::number(QDateTime::currentMSecsSinceEpoch()) + extensao);
}

}  // namespace

// Built on the first call, with no database of its own and the system clock.
PrinterService& PrinterService::instance() {
  static PrinterService s;
  return s;
}

// The clock is kept as a bare pointer and not owned, so one passed in must outlive the service.
PrinterService::PrinterService(std::shared_ptr<Database> database, const Clock* clock)
    : database_(std::move(database)), clock_(clock ? clock : &Clock::system()) {}

QDateTime PrinterService::agora() const { return clock_->now().toLocalTime(); }

QStringList PrinterService::listarImpressoras() const {
  return ImpressaoService::instance().listarImpressorasDisponiveis();
}

// The name can only turn the answer to true, never to false: a "TM-T20" is thermal even with a
// sheet model, and a printer with an unknown name is still thermal when the model's paper or
// printer type is a thermal roll.
bool PrinterService::_isThermalPrinter(const QString& impressora, const EtiquetaModeloModel& m) {
  if (contemAlgum(impressora, kTermicas)) return true;
  return m.paperType == LabelPaperType::thermalRoll || m.printerType == LabelPrinterType::thermalRoll;
}

// Works like _isThermalPrinter: a known name is enough, otherwise the model must be of type
// labelPrinter. A thermal roll model on an unrecognised printer therefore gets no cut commands.
bool PrinterService::_supportsAutoCut(const QString& impressora, const EtiquetaModeloModel& m) {
  if (contemAlgum(impressora, kCortadores)) return true;
  return m.printerType == LabelPrinterType::labelPrinter;
}

// A blank name and a failed query both give nullopt, so the caller has one case to handle; the log
// tells the failed query apart.
std::optional<QString> PrinterService::_obterImpressoraPadrao() {
  try {
    const auto padrao = ImpressoraBackend::atual()->impressoraPadrao();
    if (padrao && !padrao->trimmed().isEmpty()) return padrao->trimmed();
  } catch (const std::exception& e) {
    Log::warn(QStringLiteral("[PrinterService] Erro ao consultar impressora padrão: ") + QString::fromUtf8(e.what()));
  }
  return std::nullopt;
}

// Joins one raster per label, or per row of labels, each followed by a separator, and ends with a
// last feed or cut. Separator and ending are settled by cut mode, cutter and feed mode together.
QByteArray PrinterService::montarBytesTermicos(const QString& impressora,
                                               const QList<EtiquetaItemImpressaoModel>& itens,
                                               const EtiquetaModeloModel& m, int copias) {
  const bool cortador = _supportsAutoCut(impressora, m);
  // Only warns: the job goes on, with feeds in place of the cuts.
  if (m.cutMode != LabelCutMode::none && !cortador)
    Log::warn(QStringLiteral("[PrinterService] ⚠️ Corte automático solicitado (") +
              LabelCodigos::rotulo(m.cutMode) + QStringLiteral(") mas a impressora \"") + impressora +
              QStringLiteral("\" não possui cortador automático identificado. Imprimindo sem corte."));
  QByteArray avanco;
  if (m.feedMode == LabelFeedMode::gapLabel) {
    // Turns the gap into printer dots at 203 per inch, about 8 per mm: 3 mm gives 23.98, rounded
    // to 24. ESC J carries the count in a single byte, hence the limit of 255, reached near 32 mm.
    // A gap that rounds to 0 leaves avanco empty, so the short line feed is used instead.
    const int n = std::clamp(int(std::lround(m.gapMm * 203.0 / 25.4)), 0, 255);
    if (n >= 1) avanco = QByteArray("\x1b\x4a", 2) + char(n);
  }
  QByteArray separador;
  // Precedence matters here: a cut per label wins over the gap feed. With perLabel but no cutter,
  // the gap feed or the short feed still keeps the labels apart.
  if (m.cutMode == LabelCutMode::perLabel && cortador)
    separador = kAvancoCurto + kCorte;
  else if (!avanco.isEmpty())
    separador = avanco;
  else
    separador = kAvancoCurto;

  const auto render = EtiquetaRenderService::atual();
  QByteArray out;
  // Empty bytes are the failure signal: _enviarParaSpooler sends nothing and reports the job as
  // not printed.
  if (!render) {
    Log::warn(QStringLiteral("[PrinterService] Nenhum renderizador de etiquetas disponível."));
    return {};
  }
  // At least 1, since the row loop below advances by this value and would never end with 0.
  const int colunas = std::max(1, m.columns);
  if (colunas == 1) {
    // Each item is repeated quantity times copies: quantity 2 with 3 copies gives 6 rasters. A
    // quantity of zero or less prints nothing.
    for (const EtiquetaItemImpressaoModel& i : itens)
      for (int k = 0; k < i.quantidade * copias; ++k) {
        const QByteArray b = render->gerarBytesEscPosRasterFiel(m, i.dados);
        // A label that rendered to nothing gets no separator either, so it leaves no blank feed or
        // stray cut on the roll.
        if (b.isEmpty()) continue;
        out += b + separador;
      }
  } else {
    // Repetitions are laid out flat first, so a row can hold different products. With 2 columns, 2
    // labels of A and 3 of B become the rows A A, B B and B with an empty cell.
    QList<QVariantMap> plana;
    for (const EtiquetaItemImpressaoModel& i : itens)
      for (int k = 0; k < i.quantidade * copias; ++k) plana << i.dados;
    for (qsizetype ini = 0; ini < plana.size(); ini += colunas) {
      QList<std::optional<QVariantMap>> linha;
      // The last row is filled up with nullopt, so the renderer gets as many cells as there are
      // columns.
      for (int c = 0; c < colunas; ++c)
        linha << (ini + c < plana.size() ? std::optional(plana[ini + c]) : std::nullopt);
      const QByteArray b = render->gerarBytesEscPosCarreiraMultiColunas(m, linha);
      if (!b.isEmpty()) out += b + separador;
    }
  }
  // Must come before the ending is added: otherwise a job with no rendered label would become a
  // lone feed or cut and pass for a valid one.
  if (out.isEmpty()) return {};
  // perLabel with a cutter takes neither branch, because the last separator has already fed and
  // cut the paper.
  if (m.cutMode == LabelCutMode::afterAll && cortador)
    out += kAvancoFinal + kCorte;
  else if (m.cutMode == LabelCutMode::none || !cortador)
    out += kAvancoFinal;
  return out;
}

// The order of the list is the order of trial: the first program that confirms the job ends the
// search.
QList<PrinterService::UtilitarioPdf> PrinterService::utilitarios() const {
  if (utilitarios_) return *utilitarios_;
#ifdef Q_OS_WIN
  // Arguments stay separate list entries, so a printer name with blanks reaches the program as one
  // argument.
  const auto pdfToPrinter = [](const QString& impressora, const QString& pdf) { return QStringList{pdf, impressora}; };
  const auto sumatra = [](const QString& impressora, const QString& pdf) {
    return QStringList{QStringLiteral("-print-to"), impressora, QStringLiteral("-silent"), pdf};
  };
  return {{QStringLiteral("C:\\Program Files\\PDFtoPrinter\\PDFtoPrinter.exe"), pdfToPrinter},
          {QStringLiteral("C:\\Program Files (x86)\\PDFtoPrinter\\PDFtoPrinter.exe"), pdfToPrinter},
          {QStringLiteral("C:\\PDFtoPrinter\\PDFtoPrinter.exe"), pdfToPrinter},
          {QStringLiteral("C:\\Program Files\\SumatraPDF\\SumatraPDF.exe"), sumatra},
          {QStringLiteral("C:\\Program Files (x86)\\SumatraPDF\\SumatraPDF.exe"), sumatra}};
#else
  // CUPS prints a PDF itself: lp hands it to the spooler and exits 0 once it took the job
  return {{QStringLiteral("/usr/bin/lp"), [](const QString& impressora, const QString& pdf) {
             return QStringList{QStringLiteral("-d"), impressora, pdf};
           }}};
#endif
}

// The list is read without a lock, so set it before dispatches start on other threads.
void PrinterService::definirUtilitariosPdf(std::optional<QList<UtilitarioPdf>> u) { utilitarios_ = std::move(u); }

// Reports failure through Envio: an empty erro makes despacharImpressao use the standard text
// alone. Standard exceptions are logged and end the same way.
PrinterService::Envio PrinterService::_enviarParaSpooler(const QString& solicitada,
                                                         const QList<EtiquetaItemImpressaoModel>& itens,
                                                         const QByteArray& pdfBytes, const EtiquetaModeloModel& m,
                                                         int copias) const {
  try {
    QString impressora = solicitada.trimmed();
    // The default is resolved before the printer is classified, since _isThermalPrinter and
    // _supportsAutoCut need the real name to match their keys.
    if (nomePadrao(impressora)) {
      const auto padrao = _obterImpressoraPadrao();
      if (!padrao) {
        Log::warn(QStringLiteral("[PrinterService] Nenhuma impressora padrão configurada no sistema."));
        return {false, QStringLiteral("Nenhuma impressora padrão está configurada no sistema.")};
      }
      impressora = *padrao;
    }
    Log::info(QStringLiteral("[PrinterService] Impressora resolvida: \"") + impressora + QLatin1Char('"'));
    const bool termica = _isThermalPrinter(impressora, m);
    Log::info(QStringLiteral("[PrinterService] Diagnóstico do Hardware: isThermal = ") +
              (termica ? QStringLiteral("true") : QStringLiteral("false")));
    if (termica) {
      Log::info(
          QStringLiteral("[PrinterService] Modo TÉRMICO ativado: gerando bitmap raster fiel WYSIWYG (203 DPI)..."));
      // The thermal path renders from the items and the model; pdfBytes serves only the other
      // path.
      const QByteArray bytes = montarBytesTermicos(impressora, itens, m, copias);
      if (bytes.isEmpty()) {
        Log::warn(
            QStringLiteral("[PrinterService] Erro: O motor gráfico não gerou dados raster válidos para a etiqueta."));
        return {false, {}};
      }
      Log::info(QStringLiteral("[PrinterService] Renderização raster 203 DPI gerada (%1 bytes, corte %2, avanço %3, "
                               "cortador %4)")
                    .arg(bytes.size())
                    .arg(LabelCodigos::codigo(m.cutMode), LabelCodigos::codigo(m.feedMode))
                    .arg(_supportsAutoCut(impressora, m) ? QStringLiteral("sim") : QStringLiteral("não")));
      Log::info(QStringLiteral("[PrinterService] Executando envio RAW para \"") + impressora + QStringLiteral("\"..."));
      const ResultadoImpressaoRaw r =
          ImpressoraBackend::paraImpressora(impressora)
              ->imprimirRaw(impressora, bytes, QStringLiteral("Etiqueta Balcora"), std::chrono::seconds(10));
      Log::info(QStringLiteral("[PrinterService] Resultado envio RAW: ") +
                (r.aceito() ? QStringLiteral("SUCESSO") : QStringLiteral("FALHA")) + QStringLiteral(" (") + r.mensagem +
                QLatin1Char(')'));
      // only a job the spooler took counts
      if (!r.aceito()) return {false, r.mensagem};
      return {true, {}};
    }

    Log::info(QStringLiteral("[PrinterService] Modo NÃO-TÉRMICO (A4/Deskjet): preparando PDF para spooler..."));
    const QString pdf = arquivoTemporario(QStringLiteral("etiquetas_"), QStringLiteral(".pdf"));
    {
      // The inner block closes the file, and so flushes it, before another program opens it.
      QFile f(pdf);
      if (!f.open(QIODevice::WriteOnly) || f.write(pdfBytes) != pdfBytes.size())
        return {false, QStringLiteral("Não foi possível gravar o PDF das etiquetas.")};
    }
    Log::info(QStringLiteral("[PrinterService] PDF gravado temporariamente: ") + pdf);
    bool impresso = false;
    for (const UtilitarioPdf& u : utilitarios()) {
      if (!QFileInfo(u.programa).isFile()) continue;
      Log::info(QStringLiteral("[PrinterService] Despachando via utilitário: ") + u.programa);
      QProcess p;
      p.start(u.programa, u.argumentos(impressora, pdf));
      // False on a timeout of 8 seconds and also when the program could not start. After the kill,
      // a short wait lets the process end before its QProcess is destroyed, then the next program
      // is tried.
      if (!p.waitForFinished(8000)) {
        p.kill();
        p.waitForFinished(1000);
        continue;
      }
      // The exit code means something only after a normal exit, so both are checked.
      if (p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0) {
        impresso = true;
        break;
      }
    }
    if (!impresso) {
      // the screen offers the job's PDF to open in the desktop's viewer or to save: that is
      // not a job the printer took
      QFile::remove(pdf);
      return {false, QStringLiteral("Nenhum programa de impressão de PDF confirmou o envio para \"") + impressora +
                         QStringLiteral("\".")};
    }
    // The PDF stays for a minute after success. Using the application as context runs the removal
    // in its thread, so it does not depend on an event loop in the worker; the path is captured by
    // value because this method has returned by then.
    if (QCoreApplication::instance())
      QTimer::singleShot(60000, QCoreApplication::instance(), [pdf] {
        if (QFileInfo::exists(pdf)) QFile::remove(pdf);
      });
    return {true, {}};
  } catch (const std::exception& e) {
    Log::warn(QStringLiteral("[PrinterService] Erro ao imprimir: ") + QString::fromUtf8(e.what()));
    return {false, {}};
  }
}

ResultadoDespachoEtiquetas PrinterService::despacharImpressao(
    const QString& impressora, const QList<EtiquetaItemImpressaoModel>& itens, const QByteArray& pdfBytes,
    const EtiquetaModeloModel& modelo, const std::optional<QString>& batchId, int copiesPerLabel) const {
  EtiquetaTrabalhoImpressaoModel job;
  job.id = UuidUtil::v7();
  job.uuid = UuidUtil::v7();
  job.batchId = batchId;
  job.templateId = modelo.id;
  // Keeps the name as requested, which may be the one that stands for the system's default; the
  // resolved name appears only in the log.
  job.printerName = impressora;
  job.printerType = LabelCodigos::codigo(modelo.printerType);
  job.copiesPerLabel = copiesPerLabel;
  job.status = LabelJobStatus::preparing;
  job.totalItems = int(itens.size());
  // totalItems counts entries and totalLabels counts printed labels: quantities 2 and 3 with 2
  // copies make 2 items and 10 labels.
  for (const auto& i : itens) job.totalLabels += i.quantidade * copiesPerLabel;
  job.startedAt = job.createdAt = agora();
  job.itens = itens;

  Log::info(kLinha);
  Log::info(QStringLiteral("[PrinterService] INICIANDO DESPACHO DE IMPRESSÃO"));
  Log::info(QStringLiteral("[PrinterService] Modelo: \"%1\" (%2 x %3 mm, papel %4)")
                .arg(modelo.name)
                .arg(modelo.widthMm)
                .arg(modelo.heightMm)
                .arg(LabelCodigos::codigo(modelo.paperType)));
  Log::info(QStringLiteral("[PrinterService] Total Itens: %1 (%2 etiquetas)").arg(job.totalItems).arg(job.totalLabels));
  Log::info(QStringLiteral("[PrinterService] Impressora Solicitada: \"") + impressora + QLatin1Char('"'));
  if (batchId) Log::info(QStringLiteral("[PrinterService] Lote Associado: ") + *batchId);

  // Runs before the job is stored and outside the try, so what it throws goes to the caller. The
  // returned value is held in a variable and lives until this method returns.
  const auto ato = GuardaDeAcesso::exigirGestaoDeProdutos(QStringLiteral("gravar etiquetas"), database_);
  const EtiquetaTrabalhoRepository repositorio(database_, clock_);
  repositorio.registrarTentativaJob(job, batchId);

  QString mensagem;
  try {
    const Envio envio = _enviarParaSpooler(impressora, itens, pdfBytes, modelo, copiesPerLabel);
    if (envio.ok) {
      repositorio.finalizarJob(job.id, batchId, true);
      QStringList produtos;
      // Items without a product id are printed but have no pending to serve.
      for (const auto& i : itens)
        if (i.produtoId) produtos << *i.produtoId;
      PriceService(database_, clock_).atenderPendenciasPorProdutos(produtos, batchId, job.id);
      Log::info(QStringLiteral("[PrinterService] Trabalho ") + job.id +
                QStringLiteral(" impresso e finalizado com sucesso!"));
      Log::info(kLinha);
      ResultadoDespachoEtiquetas r;
      r.job = job;
      r.job.status = LabelJobStatus::sent;
      r.job.finishedAt = agora();
      r.sucesso = true;
      return r;
    }
    // A precise reason is appended to the standard text, not put in its place.
    mensagem = envio.erro.isEmpty() ? kFalhaSpooler : kFalhaSpooler + QLatin1Char(' ') + envio.erro;
    Log::warn(QStringLiteral("[PrinterService] Falha no spooler: ") + mensagem);
  } catch (const std::exception& e) {
    mensagem = QStringLiteral("Falha ao se comunicar com a impressora: ") + QString::fromUtf8(e.what());
    Log::warn(QStringLiteral("[PrinterService] Exceção ao despachar: ") + mensagem);
  }
  Log::info(kLinha);
  // Has its own try so that a database error here cannot replace the printing error, which the
  // caller still gets in the result.
  try {
    repositorio.finalizarJob(job.id, batchId, false, mensagem);
  } catch (const std::exception& e) {
    Log::warn(QStringLiteral("[PrinterService] Falha ao registrar o erro do trabalho: ") + QString::fromUtf8(e.what()));
  }
  return {job, mensagem, false};
}
