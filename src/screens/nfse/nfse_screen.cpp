/*
 * Shows the company's NFS-e as a searchable list and runs the operations offered per row. The
 * constructor hands a page description to the base class, reads the main company and loads; the
 * overrides ler, linha and cartoes supply the rows, their cell texts and the summary figures.
 * acoesDoMenu and executarAcao share the same key strings, so an entry must be added to both.
 * Cancellation and query run on a worker while carregando_ is raised, then a callback reloads the
 * list and emits a signal. Work that may finish after the screen is gone holds it by QPointer.
 */
#include "screens/nfse/nfse_screen.h"
#include "core/widgets/rotulos_texto_simples.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QTableView>
#include <QVBoxLayout>

#include "core/utils/currency_formatter.h"
#include "core/utils/document_formatter.h"
#include "core/utils/log.h"
#include "core/utils/run_in_background.h"
#include "core/widgets/app_dialog.h"
#include "platform/seletor_arquivos.h"
#include "repositories/empresa_repository.h"
#include "repositories/nfse_dps_repository.h"
#include "repositories/nfse_repository.h"
#include "screens/nfse/nfse_detalhes_modal.h"
#include "screens/nfse/nfse_emissao_dialog.h"
#include "services/nfse/nfse_service.h"
#include "widgets/blurred_popup.h"
#include "widgets/button/app_button.h"
#include "widgets/form/app_choice_fields.h"
#include "widgets/form/app_search_field.h"
#include "widgets/form/app_text_field.h"
#include "widgets/impressao/modal_impressao_exportacao.h"
#include "widgets/list/app_data_table.h"
#include "widgets/list/app_filter_row.h"
#include "widgets/list/app_list_bars.h"
#include "widgets/list/app_list_page.h"
#include "widgets/page/app_page_header.h"

namespace {

// The comparison ignores case, so "autorizada" also gives "Autorizada". A status outside the three
// known ones is returned as stored, which keeps a new value visible in the table instead of blank.
QString nsRotuloStatus(const QString& s) {
  const QString u = s.toUpper();
  if (u == QLatin1String("AUTORIZADA")) return QStringLiteral("Autorizada");
  if (u == QLatin1String("CANCELADA")) return QStringLiteral("Cancelada");
  if (u == QLatin1String("SUBSTITUIDA")) return QStringLiteral("Substituída");
  return s;
}

// Must cover the same statuses as nsRotuloStatus. It takes the stored status rather than the
// translated label: "Substituída" with its accent would match nothing here and fall to the neutral
// grey used for unknown values.
QColor nsCorStatus(const QString& s) {
  const QString u = s.toUpper();
  if (u == QLatin1String("AUTORIZADA")) return QColor(0x16, 0xA3, 0x4A);
  if (u == QLatin1String("CANCELADA")) return QColor(0xDC, 0x26, 0x26);
  if (u == QLatin1String("SUBSTITUIDA")) return QColor(0xD9, 0x77, 0x06);
  return QColor(0x64, 0x74, 0x8B);
}

}  // namespace

// The order matters: construir creates the table and cards that carregarContexto fills or
// repaints, on success as well as on failure.
NfseScreen::NfseScreen(QWidget* parent) : ListaDocumentosTela(parent) {
  setObjectName(QStringLiteral("nfseScreen"));
  construir();
  carregarContexto();
}

NfseScreen::~NfseScreen() = default;

// An entry with an empty key stands for a separator, which mostrarMenu draws as a line with no
// action behind it. The other keys are the strings executarAcao compares against.
QList<QPair<QString, QString>> NfseScreen::acoesDoMenu(const NfseModel& nfse) {
  QList<QPair<QString, QString>> a{{QStringLiteral("detalhes"), QStringLiteral("Ver Resumo e Detalhes")},
                                   {QStringLiteral("logs"), QStringLiteral("Histórico e Logs SEFIN")},
                                   {QStringLiteral("copiar_chave"), QStringLiteral("Copiar Chave de Acesso")},
                                   {QStringLiteral("copiar_xml"), QStringLiteral("Copiar XML Oficial")},
                                   {QStringLiteral("xml"), QStringLiteral("Download / Exportar XML")},
                                   {QString(), QString()},
                                   {QStringLiteral("danfse"), QStringLiteral("Visualizar / Salvar DANFSe")},
                                   {QStringLiteral("consultar"), QStringLiteral("Consultar no ADN")}};
  // Cancellation is offered for authorised notes alone. A cancelled or replaced note gets the
  // first eight entries, without the last separator and "Cancelar NFS-e".
  if (nfse.status == QLatin1String("AUTORIZADA")) {
    a.append({QString(), QString()});
    a.append({QStringLiteral("cancelar"), QStringLiteral("Cancelar NFS-e")});
  }
  return a;
}

// Counts in one pass over the given list. Statuses other than authorised and cancelled, such as
// SUBSTITUIDA, enter the total alone, so the two counts may add up to less than it: three notes,
// one of each status, give total 3, autorizadas 1, canceladas 1.
NfseScreen::Totais NfseScreen::totais(const QList<NfseModel>& lista) {
  Totais t;
  t.total = static_cast<int>(lista.size());
  for (const NfseModel& n : lista) {
    if (n.status == QLatin1String("AUTORIZADA")) {
      ++t.autorizadas;
      // Sums the gross service value, not the net one shown first in the table. An authorised note
      // without its DPS is still counted but adds 0: 10000 centavos plus a note with no DPS gives
      // 2 authorised and 10000.
      t.valorAutorizadoCentavos += n.dps ? n.dps->valorServicoCentavos : 0;
    }
    if (n.status == QLatin1String("CANCELADA")) ++t.canceladas;
  }
  return t;
}

// Fills a Pagina and passes it to the base method of the same name, which has to be called with
// its class prefix because this one hides it. The handlers stored in the description capture a
// QPointer instead of this, so a call after the screen is destroyed does nothing.
void NfseScreen::construir() {
  QPointer<NfseScreen> self(this);
  ListaDocumentos::Pagina p;
  p.titulo = QStringLiteral("Notas Fiscais de Serviço (NFS-e)");
  p.trilha = QStringLiteral("Fiscal > NFS-e");
  p.novo = [self] {
    if (self) self->novaNfse();
  };
  p.rotuloNovo = QStringLiteral("Nova NFS-e");
  // The first value of each pair is what the filter yields. The empty one becomes nullopt in
  // statusDoValor, meaning no status condition; the rest reach ler unchanged.
  p.status = {{QString(), QStringLiteral("Status: Todas")},
              {QStringLiteral("AUTORIZADA"), QStringLiteral("Autorizada")},
              {QStringLiteral("CANCELADA"), QStringLiteral("Cancelada")},
              {QStringLiteral("SUBSTITUIDA"), QStringLiteral("Substituída")}};
  p.nomeFiltro = QStringLiteral("filtroStatus");
  p.dicaBusca = QStringLiteral("Pesquisar por número, chave, tomador ou serviço...");
  // The last argument of each column is the key under which linha stores that cell, so renaming
  // one means renaming the other. Column positions count too: the colour rules below and
  // mostrarMenu address columns by index.
  p.colunas = {
      ListaDocumentos::coluna(QStringLiteral("NÚMERO / AMBIENTE"), 2, {}, Qt::AlignLeft, QStringLiteral("numero")),
      ListaDocumentos::coluna(QStringLiteral("TOMADOR / CLIENTE"), 3, {}, Qt::AlignLeft, QStringLiteral("tomador")),
      ListaDocumentos::coluna(QStringLiteral("DATA EMISSÃO"), 2, {}, Qt::AlignLeft, QStringLiteral("data")),
      ListaDocumentos::coluna(QStringLiteral("SERVIÇO / LOCAL"), 3, {}, Qt::AlignLeft, QStringLiteral("servico")),
      ListaDocumentos::coluna(QStringLiteral("VALOR TOTAL"), 2, {}, Qt::AlignLeft, QStringLiteral("valor")),
      ListaDocumentos::coluna(QStringLiteral("STATUS"), 1, 120.0, Qt::AlignCenter, QStringLiteral("status"))};
  // Index 4 is the value column, painted green for every row; index 5 is the status column.
  p.colunas[4].color = [](const QVariantMap&) { return QColor(0x16, 0xA3, 0x4A); };
  // Reads statusBruto, an extra entry of the row map that has no column of its own, because the
  // "status" entry already holds the translated label.
  p.colunas[5].color = [](const QVariantMap& r) {
    return nsCorStatus(r.value(QStringLiteral("statusBruto")).toString());
  };
  AppDataColumn acoes = ListaDocumentos::coluna(QStringLiteral("AÇÕES"), 1, 90.0, Qt::AlignRight, {});
  // The action receives a row number, not a note; mostrarMenu looks the note up in lista_ at the
  // moment of the click.
  acoes.actions = {AppRowAction{QStringLiteral("more_vert"), QStringLiteral("Ações da NFS-e"),
                                [self](int r) {
                                  if (self) self->mostrarMenu(r);
                                },
                                QColor(0x64, 0x74, 0x8B)}};
  // Appended after the six data columns, so the actions column has index 6, the one mostrarMenu
  // uses to place the menu. A column inserted earlier shifts it.
  p.colunas.append(acoes);
  p.iconeVazio = QStringLiteral("inbox");
  p.tituloVazio = QStringLiteral("Nenhuma NFS-e encontrada");
  p.subtituloVazio = QStringLiteral("Clique no botão acima para emitir a primeira NFS-e do sistema.");
  p.itemPlural = QStringLiteral("registros");
  p.itemSingular = QStringLiteral("registro");
  // naLinha adapts a handler that takes a note; opening a row lands on tab 0, the same as the
  // "detalhes" menu entry.
  p.abrir = naLinha([self](const NfseModel& n) {
    if (self) self->abrirDetalhes(n, 0);
  });
  p.erroCarga = QStringLiteral("Não foi possível listar as NFS-e: ");
  ListaDocumentosTela::construir(p);
}

// The company is read before the first load because ler narrows the query by its id. If the read
// throws, empresa_ stays empty, the problem is logged without a popup, and the page is only
// repainted, with no query made.
void NfseScreen::carregarContexto() {
  try {
    empresa_ = EmpresaRepository().getEmpresaPrincipal();
  } catch (const std::exception& e) {
    // the list waits for the next reload
    Log::warn(QStringLiteral("[NfseScreen] Empresa não lida: ") + QString::fromUtf8(e.what()));
    atualizar();
    return;
  }
  carregar();
}

// With no company known, the repository gets nullopt in place of an id. The search term and status
// are passed on as received, and an exception from the repository is left to the caller.
QList<NfseModel> NfseScreen::ler(const std::optional<QString>& termo, const std::optional<QString>& status) {
  return NfseRepository({}).listar(empresa_ ? std::optional<QString>(empresa_->id) : std::nullopt, termo, status);
}

// Builds the texts of one row, keyed as the columns in construir expect. A line break inside a
// value makes the second line of the cell. The defaults set at the top hold when the note carries
// no DPS, since customer, service and amounts all come from it.
QVariantMap NfseScreen::linha(const NfseModel& n) const {
  // "1" is shown as PROD; whatever else the field holds, an empty text included, is shown as
  // HOMOLOG.
  const bool prod = n.ambiente == QLatin1String("1");
  QString valor = QStringLiteral("R$ 0,00");
  QString tomador = QStringLiteral("Tomador não identificado");
  QString servico = QStringLiteral("Serviço prestado");
  if (n.dps) {
    const NfseDpsModel& d = *n.dps;
    tomador = d.tomadorRazao;
    // A missing document becomes an empty text before formatting, and the check after it avoids a
    // blank second line under the name.
    const QString doc = DocumentFormatter::formatCpfCnpj(d.tomadorCnpjCpf.value_or(QString()));
    if (!doc.isEmpty()) tomador += QLatin1Char('\n') + doc;
    servico = d.discriminacaoServico;
    if (!d.municipioPrestacaoIbge.isEmpty()) servico += QStringLiteral("\nIBGE Local: ") + d.municipioPrestacaoIbge;
    // The net value wins when it is above zero, otherwise the gross one is shown. Net 95000 and
    // gross 100000 centavos show 95000 with a "Bruto" line for 100000; net 0 and gross 100000 show
    // just 100000; equal values show one line.
    const qint64 mostrado = d.valorLiquidoCentavos > 0 ? d.valorLiquidoCentavos : d.valorServicoCentavos;
    valor = CurrencyFormatter::formatCentavos(mostrado);
    if (d.valorLiquidoCentavos > 0 && d.valorLiquidoCentavos != d.valorServicoCentavos)
      valor += QStringLiteral("\nBruto: ") + CurrencyFormatter::formatCentavos(d.valorServicoCentavos);
  } else {
    valor = CurrencyFormatter::formatCentavos(0);
  }
  return {{QStringLiteral("numero"),
           QStringLiteral("#%1\n%2").arg(n.numeroNfse).arg(prod ? QStringLiteral("PROD") : QStringLiteral("HOMOLOG"))},
          {QStringLiteral("tomador"), tomador},
          {QStringLiteral("data"),
           n.dataEmissao.toString(QStringLiteral("dd/MM/yyyy HH:mm")) + QStringLiteral("\nComp: ") + n.competencia},
          {QStringLiteral("servico"), servico},
          {QStringLiteral("valor"), valor},
          {QStringLiteral("status"), nsRotuloStatus(n.status)},
          {QStringLiteral("statusBruto"), n.status}};
}

// Figures come from the rows held in lista_, with no query of their own. The cancelled card is red
// from the first cancelled note on and grey at zero.
QList<SummaryCardItem> NfseScreen::cartoes() const {
  const Totais t = totais(lista_);
  return {{QStringLiteral("Total de NFS-e"), QString::number(t.total), QStringLiteral("emitidas no sistema"), {}, {}},
          {QStringLiteral("Autorizadas (ADN)"),
           QString::number(t.autorizadas),
           QStringLiteral("transmitidas com sucesso"),
           QColor(0x16, 0xA3, 0x4A),
           {}},
          {QStringLiteral("Canceladas"),
           QString::number(t.canceladas),
           QStringLiteral("com evento homologado"),
           t.canceladas > 0 ? QColor(0xDC, 0x26, 0x26) : QColor(0x64, 0x74, 0x8B),
           {}},
          {QStringLiteral("Valor Autorizado"),
           CurrencyFormatter::formatCentavos(t.valorAutorizadoCentavos),
           QStringLiteral("volume fiscal prestado"),
           QApplication::palette().color(QPalette::Highlight),
           {}}};
}

void NfseScreen::mostrarMenu(int linha) {
  // The row number comes from the view, so it is checked against the current list before use.
  if (linha < 0 || linha >= lista_.size()) return;
  // Copied, not referenced: the menu stays open after this method returns, and a reload in between
  // may replace lista_. Each action below carries its own copy for the same reason.
  const NfseModel nfse = lista_.at(linha);
  auto* menu = new QMenu(this);
  menu->setObjectName(QStringLiteral("menuAcoesNfse"));
  // A new menu is created per click with the screen as parent; without this flag closed menus
  // would pile up until the screen is destroyed.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  for (const auto& [chave, rotulo] : acoesDoMenu(nfse)) {
    if (chave.isEmpty()) {
      menu->addSeparator();
      continue;
    }
    QAction* a = menu->addAction(rotulo);
    a->setData(chave);
    // chave is a structured binding, which C++17 lambdas cannot capture directly, hence the copy
    // under the same name. With this as context object, the connection ends together with the
    // screen.
    connect(a, &QAction::triggered, this, [this, nfse, chave = chave] { executarAcao(nfse, chave); });
  }
  // visualRect gives coordinates within the table's viewport, so the viewport, not the table, has
  // to map them to the screen. The menu opens below the left corner of the actions cell.
  const QRect r = tabela()->visualRect(linha, 6);
  menu->popup(tabela()->view()->viewport()->mapToGlobal(r.bottomLeft()));
}

// Maps a menu key to its operation; an unknown key falls through and does nothing. The status is
// not checked again here: the limit on "cancelar" lies in acoesDoMenu, so another caller has to
// respect it by itself.
void NfseScreen::executarAcao(const NfseModel& nfse, const QString& chave) {
  if (chave == QLatin1String("detalhes"))
    abrirDetalhes(nfse, 0);
  else if (chave == QLatin1String("logs"))
    abrirDetalhes(nfse, 1);
  else if (chave == QLatin1String("copiar_chave"))
    copiarChave(nfse);
  else if (chave == QLatin1String("copiar_xml"))
    copiarXml(nfse);
  else if (chave == QLatin1String("xml"))
    exportarXml(nfse);
  else if (chave == QLatin1String("danfse"))
    visualizarDanfse(nfse);
  else if (chave == QLatin1String("consultar"))
    consultarSincronizar(nfse);
  else if (chave == QLatin1String("cancelar"))
    cancelarNfse(nfse);
}

// abaInicial picks the tab shown first: 0 for the details, 1 for the history and logs. The company
// is handed over as an optional and may be empty if its read failed.
void NfseScreen::abrirDetalhes(const NfseModel& nfse, int abaInicial) {
  NfseDetalhesModal::Opcoes o;
  NfseModel semDps = nfse;
  // the modal reads the complete DPS by its id
  semDps.dps.reset();
  o.nfse = semDps;
  o.initialTabIndex = abaInicial;
  NfseDetalhesModal::exibir(this, empresa_, o);
}

// Builds the dialog that collects reason and justification; nothing is sent from here. Confirming
// validates the text, closes the dialog and passes plain values to confirmarCancelamento.
void NfseScreen::cancelarNfse(const NfseModel& nfse) {
  QPointer<NfseScreen> self(this);
  auto* conteudo = new QWidget;
  auto* v = new QVBoxLayout(conteudo);
  v->setContentsMargins(0, 0, 0, 0);
  AppDropdown::Options m;
  m.label = QStringLiteral("Motivo Oficial do Cancelamento (Schema Nacional)");
  m.value = QStringLiteral("1");
  m.items = {{QStringLiteral("1"), QStringLiteral("1 - Erro na Emissão"), {}},
             {QStringLiteral("2"), QStringLiteral("2 - Serviço Não Prestado"), {}},
             {QStringLiteral("9"), QStringLiteral("9 - Outros Motivos"), {}}};
  auto* motivo = new AppDropdown(m);
  motivo->setObjectName(QStringLiteral("motivoCancelamento"));
  v->addWidget(motivo);
  // Created before the text field because the counting handler captures it, although the layout
  // places it below the field.
  auto* contador = rico(new QLabel);
  contador->setObjectName(QStringLiteral("contadorJustificativa"));
  // Counts the trimmed text, as the check on confirming does, so the two agree. "  erro  " counts
  // as 4 and reports 11 missing; from 15 characters on the green text appears.
  const auto contar = [contador](const QString& t) {
    const int n = static_cast<int>(t.trimmed().size());
    contador->setText(
        QString::number(n) + QStringLiteral(" / 255 caracteres ") +
        (n >= 15 ? QStringLiteral("<span style='color:#16A34A'>Mínimo atendido</span>")
                 : QStringLiteral("<span style='color:#DC2626'>(faltam %1 para o mínimo)</span>").arg(15 - n)));
  };
  AppTextField::Options j;
  j.label = QStringLiteral("Justificativa Detalhada (mínimo 15 e máximo 255 caracteres) *");
  j.hint = QStringLiteral("Descreva de forma clara e detalhada o motivo do cancelamento da NFS-e...");
  j.maxLength = 255;
  j.onChanged = contar;
  auto* justificativa = new AppTextField(j);
  justificativa->setObjectName(QStringLiteral("justificativa"));
  v->addWidget(justificativa);
  v->addWidget(contador);
  // Shows the starting state, 0 characters and 15 missing, since no change event has happened yet.
  contar({});
  // The buttons start with empty handlers: theirs need the dialog, which in turn takes the
  // finished buttons among its options.
  auto* voltar = AppButton::secondary(QStringLiteral("Voltar"), {});
  auto* confirmar = AppButton::danger(QStringLiteral("Confirmar Cancelamento"), {});
  confirmar->setObjectName(QStringLiteral("confirmarCancelamento"));
  confirmar->setIconName(QStringLiteral("cancel"));
  AppDialog::Options d;
  d.subtitle = QStringLiteral("Registro do evento oficial de cancelamento no Sistema Nacional (ADN)");
  d.actions = {voltar, confirmar};
  d.maxWidth = 540;
  auto* dialogo = new AppDialog(window(), QStringLiteral("Cancelar NFS-e Nº %1").arg(nfse.numeroNfse), conteudo, d);
  dialogo->setObjectName(QStringLiteral("cancelarNfseDialog"));
  dialogo->setAttribute(Qt::WA_DeleteOnClose);
  // Held by a QPointer, so dialogoCancelamento returns null again once the dialog has deleted
  // itself.
  cancelamento_ = dialogo;
  QPointer<AppDialog> dp(dialogo);
  voltar->setOnPressed([dp] {
    if (dp) dp->reject();
  });
  confirmar->setOnPressed([self, dp, motivo, justificativa, nfse] {
    if (!dp || !self) return;
    const QString texto = justificativa->text().trimmed();
    // A short text leaves the dialog open with what was typed, so the user can go on writing. The
    // upper limit of 255 is set on the field itself.
    if (texto.size() < 15) {
      showBlurredPopup(
          dp,
          QStringLiteral("A justificativa deve conter no mínimo 15 caracteres conforme o Schema da NFS-e Nacional."),
          QStringLiteral("Justificativa Curta"), PopupType::warning);
      return;
    }
    QString codigo = motivo->combo()->currentData().toString();
    if (codigo.isEmpty()) codigo = QStringLiteral("1");
    // The reason and text are read into local values before this line, because accepting closes a
    // dialog that deletes itself, and its fields with it.
    dp->accept();
    self->confirmarCancelamento(nfse, codigo, texto);
  });
  dialogo->openOver();
}

// Sends the cancellation and reports the outcome. Success takes two things: the service accepted
// the event, and the note reads back as cancelled from local storage. The three outcomes,
// exception included, end in one popup and one cancelamentoConcluido signal.
void NfseScreen::confirmarCancelamento(const NfseModel& nfse, const QString& motivo, const QString& justificativa) {
  // ocupada also requires an empty list, so rows already loaded do not count as busy while the
  // request runs.
  carregando_ = true;
  atualizar();
  QPointer<NfseScreen> self(this);
  const QString id = nfse.id;
  runInBackground<NFSeEventoResultadoGeral>(
      this, [motivo, justificativa, id] { return NFSeService::instance().cancelarNfse(motivo, justificativa, id); },
      [self, id](NFSeEventoResultadoGeral r, std::exception_ptr erro) {
        if (!self) return;
        // Lowered before both the error path and the reload; otherwise the screen could keep
        // reporting itself busy after the answer arrived.
        self->carregando_ = false;
        if (erro) {
          showBlurredPopup(self, describeException(erro), QStringLiteral("Erro ao Cancelar"), PopupType::error);
          self->atualizar();
          emit self->cancelamentoConcluido(false);
          return;
        }
        self->carregar();
        // the success stands once the row reads back cancelled
        bool cancelada = false;
        for (const NfseModel& n : self->lista_)
          if (n.id == id) cancelada = n.isCancelada();
        // The reloaded list follows the current search and filter: with "Autorizada" selected, a
        // note just cancelled no longer appears in it. The lookup by id settles such cases before
        // a failure is reported.
        if (!cancelada && r.sucesso) {
          const auto lida = NfseRepository({}).obterPorId(id);
          cancelada = lida && lida->isCancelada();
        }
        const bool ok = r.sucesso && cancelada;
        // Four cases in order: confirmed, the service's message; accepted but not stored as
        // cancelled, a text saying so; refused without a message, a general text; refused with
        // one, that message.
        const QString texto = ok          ? r.mensagem
                              : r.sucesso ? QStringLiteral(
                                                "O cancelamento foi aceito, mas a NFS-e não consta como "
                                                "cancelada no banco de dados local.")
                              : r.mensagem.isEmpty() ? QStringLiteral("O cancelamento não foi registrado.")
                                                     : r.mensagem;
        showBlurredPopup(self, texto, ok ? QStringLiteral("NFS-e Cancelada") : QStringLiteral("Falha no Cancelamento"),
                         ok ? PopupType::success : PopupType::error);
        emit self->cancelamentoConcluido(ok);
      });
}

// Asks the service about one note by id. An exception repaints the existing rows, while an answer,
// positive or negative, is followed by a reload because local data may have changed.
// consultaConcluida is emitted in each case.
void NfseScreen::consultarSincronizar(const NfseModel& nfse) {
  carregando_ = true;
  atualizar();
  QPointer<NfseScreen> self(this);
  const QString id = nfse.id;
  runInBackground<NFSeConsultaResultado>(
      this, [id] { return NFSeService::instance().consultarNfse(id); },
      [self](NFSeConsultaResultado r, std::exception_ptr erro) {
        if (!self) return;
        self->carregando_ = false;
        if (erro) {
          showBlurredPopup(self, describeException(erro), QStringLiteral("Falha na Consulta"), PopupType::error);
          self->atualizar();
          emit self->consultaConcluida(false);
          return;
        }
        if (!r.sucesso)
          showBlurredPopup(self, QStringLiteral("Mensagem: ") + r.mensagem, QStringLiteral("Consulta ADN"),
                           PopupType::warning);
        else
          showBlurredPopup(self,
                           QStringLiteral("Status atual: ") +
                               (r.status && !r.status->isEmpty() ? *r.status : QStringLiteral("AUTORIZADA")),
                           QStringLiteral("Consulta ADN"), PopupType::info);
        self->carregar();
        emit self->consultaConcluida(r.sucesso);
      });
}

void NfseScreen::visualizarDanfse(const NfseModel& nfse) {
  try {
    // Reads the DPS again by its id rather than using the one in the list row, which may be
    // incomplete.
    const auto dps = NfseDpsRepository({}).obterPorId(nfse.dpsId);
    if (!dps) throw std::runtime_error("Dados da DPS vinculada não encontrados para impressão.");
    // A second chance when the read at start-up failed. The company found here stays in empresa_,
    // so later loads are narrowed by it as well.
    if (!empresa_) empresa_ = EmpresaRepository().getEmpresaPrincipal();
    if (!empresa_) throw std::runtime_error("Dados cadastrais da empresa emitente não encontrados.");
    ModalImpressaoExportacao::abrirParaNfse(this, *dps, *empresa_, nfse);
  } catch (const std::exception& e) {
    showBlurredPopup(this, QString::fromUtf8(e.what()), QStringLiteral("Erro na Impressão do DANFSe"),
                     PopupType::error);
  }
}

void NfseScreen::exportarXml(const NfseModel& nfse) {
  const auto caminho = SeletorArquivos::salvarArquivo(
      QStringLiteral("Exportar XML"), QStringLiteral("NFSe_%1_%2.xml").arg(nfse.numeroNfse).arg(nfse.chaveAcesso), {},
      QStringLiteral("xml"));
  // No path means no file was chosen; leaving quietly avoids an error popup for a deliberate
  // cancel.
  if (!caminho) return;
  QFile f(*caminho);
  const QByteArray bytes = nfse.xmlNfse.toUtf8();
  // Three steps must succeed: opening, writing the full byte count, and flushing. QFile buffers
  // its writes, so a full disk may show up only at the flush; without it success could be
  // announced for an incomplete file.
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size() || !f.flush()) {
    showBlurredPopup(this,
                     QStringLiteral("Não foi possível gravar o arquivo %1: %2")
                         .arg(QDir::toNativeSeparators(*caminho), f.errorString()),
                     QStringLiteral("Erro ao Exportar XML"), PopupType::error);
    return;
  }
  f.close();
  showBlurredPopup(this, QStringLiteral("Arquivo XML salvo com sucesso em: ") + QDir::toNativeSeparators(*caminho),
                   QStringLiteral("XML Exportado"), PopupType::success);
}

void NfseScreen::copiarXml(const NfseModel& nfse) {
  // Checked first, so a note without XML leaves the clipboard's present content alone.
  if (nfse.xmlNfse.isEmpty()) {
    showBlurredPopup(this, QStringLiteral("Esta NFS-e ainda não possui conteúdo XML registrado."),
                     QStringLiteral("XML Indisponível"), PopupType::warning);
    return;
  }
  QApplication::clipboard()->setText(nfse.xmlNfse);
  showBlurredPopup(this, QStringLiteral("XML oficial da NFS-e copiado para a área de transferência!"),
                   QStringLiteral("XML Copiado"), PopupType::success);
}

void NfseScreen::copiarChave(const NfseModel& nfse) {
  QApplication::clipboard()->setText(nfse.chaveAcesso);
  showBlurredPopup(this, QStringLiteral("Chave de acesso oficial de 50 dígitos copiada para a área de transferência!"),
                   QStringLiteral("Chave Copiada"), PopupType::success);
}

// The callback gets nullopt when the emission ends without a result. That case and an unsuccessful
// result leave the list as it is; a success reloads it before the message is shown.
void NfseScreen::novaNfse() {
  QPointer<NfseScreen> self(this);
  NfseEmissaoDialog::show(this, [self](std::optional<NFSeEmissaoResultadoGeral> r) {
    if (!self || !r || !r->sucesso) return;
    self->carregar();
    showBlurredPopup(self, r->mensagem, QStringLiteral("NFS-e Emitida"), PopupType::success);
  });
}
