/*
 * Shows the registered terminals as a filterable list and leads from there to the registration
 * dialog and the settings form. carregarDados reads branches, terminals and fiscal series, draws
 * the local rows and then starts the remote query, whose answer is merged through the service,
 * read again from the repository and redrawn. construirLista remakes the whole page from the
 * stored lists and filter fields, so a change of state shows only after it has run. The list page
 * sits at index 0 of pilha_ while forms open in the same stack, and form_ tells a rebuild not to
 * bring the list forward over an open form. Callbacks hold the screen through a QPointer because
 * they can run after it has been destroyed.
 */
#include "screens/configuracoes/terminais/terminais_screen.h"

#include "screens/configuracoes/pagamentos/configuracoes_pagamentos_screen.h"
#include "services/auth/guarda_de_acesso.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "core/app_exception.h"
#include "core/database/database_helper.h"
#include "core/utils/log.h"
#include "core/utils/run_in_background.h"
#include "core/utils/uuid_util.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_toast.h"
#include "repositories/filial_repository.h"
#include "repositories/fiscal_sequencia_repository.h"
#include "screens/configuracoes/terminais/terminal_form_screen.h"
#include "services/empresa/empresa_teste_service.h"
#include "services/terminal/terminal_service.h"
#include "widgets/button/app_button.h"
#include "widgets/form/app_choice_fields.h"
#include "widgets/form/app_text_field.h"
#include "widgets/page/app_list_form_stack.h"
#include "widgets/page/app_page_header.h"
#include "widgets/page/app_wrap_layout.h"

namespace {

// Empty style or name arguments are skipped, leaving the label with its defaults.
QLabel* textoLista(const QString& t, const QString& estilo = {}, const QString& nome = {}) {
  auto* l = new QLabel(t);
  if (!estilo.isEmpty()) l->setStyleSheet(estilo);
  if (!nome.isEmpty()) l->setObjectName(nome);
  return l;
}

QLabel* badgeLista(const QString& t, const QString& cor, const QString& fundo) {
  return textoLista(
      t,
      QStringLiteral("color:%1; background:%2; border-radius:8px; padding:2px 8px; font-weight:600;").arg(cor, fundo));
}

}  // namespace

TerminaisScreen::TerminaisScreen(Dependencias deps, QWidget* parent) : QWidget(parent), deps_(std::move(deps)) {
  setObjectName(QStringLiteral("terminaisScreen"));
  // A null service in the dependencies means the shared instance. This has to be settled before
  // carregarDados, which uses the pointer at once.
  if (!deps_.terminalService) deps_.terminalService = &TerminalService::instance();
  auto* raiz = new QVBoxLayout(this);
  raiz->setContentsMargins(0, 0, 0, 0);
  pilha_ = new QStackedWidget(this);
  raiz->addWidget(pilha_);
  // Loading comes last because it ends by inserting the list page into pilha_.
  carregarDados();
}

TerminaisScreen::~TerminaisScreen() = default;

TerminalFormScreen* TerminaisScreen::formulario() const { return form_; }

// Runs on the calling thread, from the constructor, the refresh button, a saved form and a new
// registration. On an error the lists not yet reassigned keep their former content, the message is
// shown, and the page is still rebuilt from what is there.
void TerminaisScreen::carregarDados() {
  carregando_ = true;
  try {
    // The inner try keeps a failure to identify this computer from stopping the load: it is logged
    // and the list is still read.
    try {
      deps_.terminalService->recarregar();
    } catch (const std::exception& ex) {
      Log::warn(QStringLiteral("[TerminaisScreen] Terminal atual não identificado: ") + QString::fromUtf8(ex.what()));
    }
    FilialRepository repo;
    filiais_ = repo.listarAtivas();
    terminais_ = repo.listarTodosComputadores();
    // The series are added up company by company below, so without this clear each reload would
    // repeat them.
    outrasSeries_.clear();
    // Several branches can share a company, and one query per branch would bring the same series
    // more than once. Three branches of two companies make two queries.
    QStringList empresas;
    for (const FilialModel& f : filiais_)
      if (!empresas.contains(f.empresaId)) empresas << f.empresaId;
    for (const QString& e : empresas) outrasSeries_ += FiscalSequenciaRepository().seriesDeOutrosTerminais(e);
    // The samples are attached to the first branch, so an empty branch list must not get this far.
    if (terminais_.isEmpty() && !filiais_.isEmpty()) {
      // Samples belong to the demonstration company only, never to a real one.
      if (EmpresaTesteService::isEmpresaDemonstracao(*DatabaseHelper::instance().database())) {
        registrarTerminaisDeExemplo();
        // The rows are read back so that the list shows them as stored.
        terminais_ = repo.listarTodosComputadores();
      }
    }
  } catch (const std::exception& ex) {
    // An AppException carries its own message for the user; the text of any other exception is
    // taken as UTF-8.
    const auto* app = dynamic_cast<const AppException*>(&ex);
    AppToast::error(this, QStringLiteral("Erro ao carregar lista de terminais: ") +
                              (app ? app->mensagem() : QString::fromUtf8(ex.what())));
  }
  carregando_ = false;
  construirLista();
  buscarTerminaisRemotos();
}

// The central server's list can take seconds to answer: the local rows are shown at once
// and the merge comes back to this thread when the answer arrives.
void TerminaisScreen::buscarTerminaisRemotos() {
  // Only one query runs at a time. Pressing refresh while one is pending redraws the local rows
  // and leaves the pending answer to bring in the remote ones.
  if (buscandoRemotos_) return;
  auto fonte = deps_.terminalService->fonteTerminaisRemotos();
  if (!fonte) return;
  buscandoRemotos_ = true;
  // The source function is moved into the worker, so the background part does not touch the
  // screen's fields; these are used only in the completion callback.
  runInBackground<QList<QVariantMap>>(
      this, [fonte = std::move(fonte)] { return fonte(); },
      [this](QList<QVariantMap> remotos, const std::exception_ptr& erro) {
        // Cleared before anything else, so that a failed or empty answer still allows the next
        // refresh to query again.
        buscandoRemotos_ = false;
        if (erro) {
          Log::warn(QStringLiteral("[TerminaisScreen] Terminais da nuvem indisponíveis: ") + describeException(erro));
          return;
        }
        if (remotos.isEmpty()) return;
        deps_.terminalService->aplicarTerminaisRemotos(remotos);
        try {
          // The remote rows are not shown directly: the service takes them in first and the merged
          // list is then read from the repository. If that read fails, the rows already on screen
          // stay.
          terminais_ = FilialRepository().listarTodosComputadores();
        } catch (const std::exception& ex) {
          Log::warn(QStringLiteral("[TerminaisScreen] ") + QString::fromUtf8(ex.what()));
          return;
        }
        construirLista();
      });
}

// Requires at least one branch, since first() on an empty list is invalid. It adds four terminals
// to that branch: one till, two office computers and one stock computer.
void TerminaisScreen::registrarTerminaisDeExemplo() {
  FilialRepository repo;
  const FilialModel& loja = filiais_.first();
  auto novo = [&](const QString& nome, const QString& descricao, const QString& tipo) {
    ComputadorModel c(loja.empresaId, loja.id, nome);
    c.descricao = descricao;
    c.tipo = tipo;
    return c;
  };
  ComputadorModel caixa = novo(QStringLiteral("Caixa 01"), QStringLiteral("Frente de Caixa"), QStringLiteral("PDV"));
  caixa.impressoraComprovante = QStringLiteral("Padrão");
  caixa.balancaHabilitada = true;
  caixa.balancaPorta = QStringLiteral("SIMULADOR");
  caixa.serieNfce = QStringLiteral("1");
  caixa.emitirNfce = true;
  repo.adicionarComputador(caixa);
  // The two office computers differ only in name and description, so they share the settings in
  // the loop: NF-e on, NFC-e off.
  for (const auto& [nome, desc] : {std::pair{QStringLiteral("PC-ESCRITORIO"), QStringLiteral("Escritório")},
                                   std::pair{QStringLiteral("PC-GERENCIA"), QStringLiteral("Gerência")}}) {
    ComputadorModel c = novo(nome, desc, QStringLiteral("ESCRITORIO"));
    c.impressoraComprovante = QStringLiteral("Padrão");
    c.serieNfe = QStringLiteral("1");
    c.emitirNfe = true;
    c.emitirNfce = false;
    repo.adicionarComputador(c);
  }
  ComputadorModel estoque = novo(QStringLiteral("PC-ESTOQUE"), QStringLiteral("Estoque"), QStringLiteral("RETAGUARDA"));
  // This sample is inactive, with its reader and both document types off, so its card carries the
  // Inativo badge and, with the default sort, comes after the active ones unless it is this
  // computer.
  estoque.ativo = false;
  estoque.leitorHabilitado = false;
  estoque.emitirNfce = false;
  estoque.emitirNfe = false;
  repo.adicionarComputador(estoque);
}

QList<ComputadorModel> TerminaisScreen::terminaisFiltrados() const {
  const QString termo = busca_.trimmed().toLower();
  QList<ComputadorModel> out;
  for (const ComputadorModel& c : terminais_) {
    if (filial_ && c.filialId != *filial_) continue;
    if (status_ == QLatin1String("ATIVO") && !c.ativo) continue;
    if (status_ == QLatin1String("INATIVO") && c.ativo) continue;
    // The search ignores case and is met by a match in the name, the description or the device id.
    // Missing optional fields count as empty text, which cannot contain a non-empty term.
    if (!termo.isEmpty() && !c.nome.toLower().contains(termo) &&
        !c.descricao.value_or(QString()).toLower().contains(termo) &&
        !c.deviceId.value_or(QString()).toLower().contains(termo)) {
      continue;
    }
    out << c;
  }
  // This computer comes first even when inactive, then active before inactive, then by name. Names
  // compare as text, so "Caixa 10" comes before "Caixa 2". Equal entries keep the repository's
  // order because the sort is stable.
  std::stable_sort(out.begin(), out.end(), [this](const ComputadorModel& a, const ComputadorModel& b) {
    const bool ea = deps_.terminalService->isEsteComputador(a);
    const bool eb = deps_.terminalService->isEsteComputador(b);
    if (ea != eb) return ea;
    if (a.ativo != b.ativo) return a.ativo;
    return a.nome.toLower() < b.nome.toLower();
  });
  return out;
}

// Like the other two filter setters, it rebuilds the page at once, replacing the filter fields
// themselves; the new ones start from the stored values.
void TerminaisScreen::setBusca(const QString& texto) {
  busca_ = texto;
  construirLista();
}

void TerminaisScreen::setFiltroStatus(const QString& status) {
  status_ = status;
  construirLista();
}

void TerminaisScreen::setFiltroFilial(const std::optional<QString>& filialId) {
  filial_ = filialId;
  construirLista();
}

QString TerminaisScreen::rodapeTexto() const {
  // The count is taken after the filters, so it matches the number of cards on the page.
  const qsizetype n = terminaisFiltrados().size();
  return n == 1 ? QStringLiteral("1 terminal cadastrado") : QStringLiteral("Todos os %1 terminais cadastrados").arg(n);
}

// Counts the loaded terminals regardless of the filters: with one registered, the suggestion is
// "Caixa 02".
QString TerminaisScreen::nomeSugerido() const { return QStringLiteral("Caixa 0%1").arg(terminais_.size() + 1); }

// posicao is the index in the filtered and sorted list, not a property of the terminal. It names
// the card and forms the code shown beneath the name.
QWidget* TerminaisScreen::cardTerminal(const ComputadorModel& c, int posicao) {
  QPointer<TerminaisScreen> self(this);
  const bool este = deps_.terminalService->isEsteComputador(c);
  auto* card = new QFrame;
  card->setObjectName(QStringLiteral("cardTerminal_%1").arg(posicao));
  card->setStyleSheet(QStringLiteral("#cardTerminal_%1{background:%2; border:1px solid %3; border-radius:12px;}")
                          .arg(posicao)
                          .arg(este ? QStringLiteral("#F0FDF4") : QStringLiteral("#FFFFFF"),
                               este ? QStringLiteral("#22C55E") : QStringLiteral("#E2E8F0")));
  auto* l = new QVBoxLayout(card);
  l->setContentsMargins(16, 14, 16, 14);
  // The number is padded to three digits and starts at one: index 0 gives TER-001 and index 11
  // gives TER-012.
  const QString codigo = QStringLiteral("TER-%1").arg(posicao + 1, 3, 10, QLatin1Char('0'));
  QString funcao = c.descricao.value_or(QString());
  // Without a description the type decides the text; a type other than PDV or ESCRITORIO,
  // RETAGUARDA included, reads "Estoque".
  if (funcao.isEmpty()) {
    funcao = c.tipo == QLatin1String("PDV")          ? QStringLiteral("Frente de Caixa")
             : c.tipo == QLatin1String("ESCRITORIO") ? QStringLiteral("Escritório")
                                                     : QStringLiteral("Estoque");
  }
  auto* topo = new QHBoxLayout;
  auto* ident = new QVBoxLayout;
  auto* nomeLinha = new QHBoxLayout;
  nomeLinha->addWidget(textoLista(c.nome, QStringLiteral("font-size:15px; font-weight:700;")));
  nomeLinha->addWidget(
      c.ativo ? badgeLista(QStringLiteral("Ativo"), QStringLiteral("#166534"), QStringLiteral("#DCFCE7"))
              : badgeLista(QStringLiteral("Inativo"), QStringLiteral("#475569"), QStringLiteral("#E2E8F0")));
  nomeLinha->addWidget(este ? badgeLista(QStringLiteral("Este Computador (Em Uso)"), QStringLiteral("#166534"),
                                         QStringLiteral("#DCFCE7"))
                            : badgeLista(QStringLiteral("Terminal Remoto (Nuvem)"), QStringLiteral("#475569"),
                                         QStringLiteral("#F1F5F9")));
  nomeLinha->addStretch();
  ident->addLayout(nomeLinha);
  ident->addWidget(textoLista(funcao + QStringLiteral(" • ") + codigo, QStringLiteral("color:#64748B;")));
  topo->addLayout(ident, 1);
  // The handler keeps its own copy of the terminal, because terminais_ can be replaced by a reload
  // while the card is still on screen.
  topo->addWidget(AppButton::secondary(QStringLiteral("Editar Configurações"), [self, c] {
    if (self) self->abrirConfiguracao(c);
  }));
  l->addLayout(topo);
  auto equip = [](const QString& titulo, bool ok, const QString& valor, const QString& vazio) {
    return textoLista(titulo + QStringLiteral(": ") + (ok ? valor : vazio),
                      ok ? QStringLiteral("color:#0F172A; font-weight:600;") : QStringLiteral("color:#94A3B8;"));
  };
  // the items wrap onto a second line rather than pushing the card past a narrow window
  auto* equipamentos = new QWidget;
  auto* badges = new AppWrapLayout(equipamentos, 18, 6);
  badges->setContentsMargins(0, 0, 0, 0);
  badges->addWidget(textoLista(QStringLiteral("Equipamentos e Configurações"), QStringLiteral("color:#64748B;")));
  badges->addWidget(equip(QStringLiteral("Impressora"), !c.impressoraComprovante.value_or(QString()).isEmpty(),
                          QStringLiteral("Padrão"), QStringLiteral("Não configurada")));
  // An enabled scale with no port stored is shown as COM3; a disabled one shows the empty text
  // even if a port is stored.
  badges->addWidget(equip(QStringLiteral("Balança"), c.balancaHabilitada,
                          c.balancaPorta.value_or(QStringLiteral("COM3")), QStringLiteral("Não configurada")));
  badges->addWidget(
      equip(QStringLiteral("Leitor"), c.leitorHabilitado, QStringLiteral("Ativo"), QStringLiteral("Não configurado")));
  badges->addWidget(equip(QStringLiteral("Maquininha"), !c.maquininhaId.value_or(QString()).isEmpty(),
                          QStringLiteral("Vinculada"), QStringLiteral("Não configurada")));
  QStringList series;
  // A series made only of spaces counts as absent, so it does not appear as an empty entry.
  if (c.serieNfce && !c.serieNfce->trimmed().isEmpty())
    series << QStringLiteral("NFC-e série ") + c.serieNfce->trimmed();
  if (c.serieNfe && !c.serieNfe->trimmed().isEmpty()) series << QStringLiteral("NF-e série ") + c.serieNfe->trimmed();
  // Either document type being enabled is enough to count as configured. With no series to list,
  // the item then reads "Configurado".
  badges->addWidget(equip(QStringLiteral("Séries Fiscais"), c.emitirNfce || c.emitirNfe || !series.isEmpty(),
                          series.isEmpty() ? QStringLiteral("Configurado") : series.join(QStringLiteral(" • ")),
                          QStringLiteral("Não configurado")));
  l->addWidget(equipamentos);
  // which series this terminal takes numbers from on another database, and which of its own
  // another terminal there uses too
  QStringList emOutroBanco, emConflito;
  // A record belonging to this terminal goes to the first list and skips the conflict test, so a
  // terminal is not reported as clashing with itself. Other records are compared with this
  // terminal's own series of the same model: model 65 with serieNfce, anything else with serieNfe.
  for (const SerieDeOutroTerminal& o : outrasSeries_) {
    const QString nomeModelo = o.modelo == QLatin1String("65") ? QStringLiteral("NFC-e") : QStringLiteral("NF-e");
    // The record may name the terminal by row id or by device id, so both are tried. The device id
    // is tested first because reading an empty optional is undefined.
    if (o.terminalId == c.id || (c.deviceId && o.terminalId == *c.deviceId)) {
      emOutroBanco << QStringLiteral("%1 série %2 (até o nº %3)").arg(nomeModelo, o.serie).arg(o.ultimoNumero);
      continue;
    }
    const std::optional<QString>& propria = o.modelo == QLatin1String("65") ? c.serieNfce : c.serieNfe;
    // Only this terminal's series is normalised here, so the match relies on o.serie already being
    // in the form that normalizarSerie returns.
    if (propria && FiscalSequenciaModel::normalizarSerie(*propria) == o.serie)
      emConflito << QStringLiteral("%1 série %2 também é usada por %3, em outro banco de dados")
                        .arg(nomeModelo, o.serie, o.terminalNome);
  }
  // Records that differ only in something the sentence leaves out, such as the last number, give
  // the same text and are shown once.
  emConflito.removeDuplicates();
  if (!emOutroBanco.isEmpty()) {
    auto* linha =
        textoLista(QStringLiteral("Emite em outro banco de dados: ") + emOutroBanco.join(QStringLiteral(", ")),
                   QStringLiteral("color:#475569;"));
    linha->setObjectName(QStringLiteral("seriesEmOutroBanco"));
    l->addWidget(linha);
  }
  if (!emConflito.isEmpty()) {
    auto* aviso = textoLista(emConflito.join(QStringLiteral("; ")) +
                                 QStringLiteral(": dê a este terminal a sua própria série antes de emitir."),
                             QStringLiteral("color:#B91C1C; font-weight:600;"));
    aviso->setObjectName(QStringLiteral("serieEmConflito"));
    aviso->setWordWrap(true);
    l->addWidget(aviso);
  }
  return card;
}

// Replaces the page instead of updating it, so widgets from the former page must not be kept
// across a call. It takes its content from the stored fields and reads no database.
void TerminaisScreen::construirLista() {
  if (lista_) {
    pilha_->removeWidget(lista_);
    // Deletion is deferred because a rebuild can start from a button on this same page, whose
    // handler is still running.
    lista_->deleteLater();
  }
  QPointer<TerminaisScreen> self(this);
  auto* pagina = new QWidget;
  auto* v = new QVBoxLayout(pagina);
  AppPageHeader::Options h;
  h.title = QStringLiteral("Terminais e Configurações");
  h.subtitle = QStringLiteral("Configurações > Terminais e Configurações");
  if (deps_.onVoltar) h.onBack = deps_.onVoltar;
  auto* atualizar = AppButton::secondary(QStringLiteral("Atualizar"), [self] {
    if (self) self->carregarDados();
  });
  atualizar->setIconName(QStringLiteral("refresh"));
  atualizar->setShortcutLabel(QStringLiteral("F5"));
  h.extraActions << atualizar;
  v->addWidget(new AppPageHeader(h));

  AppTextField::Options busca;
  busca.initialValue = busca_;
  busca.hint = QStringLiteral("Buscar terminal por nome, identificação ou computador...");
  busca.prefixIcon = QStringLiteral("search");
  // The text is stored at once but the rebuild is queued: it replaces the page that holds this
  // very field, so the field's own handler has to return first. The screen is checked again when
  // the queued call runs.
  busca.onChanged = [self](const QString& t) {
    if (!self) return;
    self->busca_ = t;
    QMetaObject::invokeMethod(
        self,
        [self] {
          if (self) self->construirLista();
        },
        Qt::QueuedConnection);
  };
  AppDropdown::Options st;
  st.value = status_;
  st.items = {{QStringLiteral("TODOS"), QStringLiteral("Situação: Todos"), {}},
              {QStringLiteral("ATIVO"), QStringLiteral("Situação: Ativo"), {}},
              {QStringLiteral("INATIVO"), QStringLiteral("Situação: Inativo"), {}}};
  st.onChanged = [self](const QVariant& val) {
    // An empty value is ignored, so status_ keeps its last choice.
    if (self && !val.toString().isEmpty()) {
      const QString s = val.toString();
      QMetaObject::invokeMethod(
          self,
          [self, s] {
            if (self) self->setFiltroStatus(s);
          },
          Qt::QueuedConnection);
    }
  };
  AppDropdown::Options fl;
  // No branch filter is represented by a null value, which corresponds to the first entry, the one
  // for all branches.
  fl.value = filial_ ? QVariant(*filial_) : QVariant();
  fl.hint = QStringLiteral("Empresa / Filial: Todas");
  fl.items = {{QVariant(), QStringLiteral("Empresa / Filial: Todas"), {}}};
  for (const FilialModel& f : filiais_) fl.items << AppDropdownItem{f.id, QStringLiteral("Filial: ") + f.nome, {}};
  fl.onChanged = [self](const QVariant& val) {
    if (!self) return;
    // The null entry arrives here as an empty string and becomes nullopt, which terminaisFiltrados
    // reads as no branch filter.
    const std::optional<QString> id = val.toString().isEmpty() ? std::nullopt : std::optional(val.toString());
    QMetaObject::invokeMethod(
        self,
        [self, id] {
          if (self) self->setFiltroFilial(id);
        },
        Qt::QueuedConnection);
  };
  auto* filtros = new QHBoxLayout;
  filtros->addWidget(new AppTextField(busca), 3);
  filtros->addWidget(new AppDropdown(st), 1);
  filtros->addWidget(new AppDropdown(fl), 1);
  v->addLayout(filtros);

  auto* corpo = new QWidget;
  auto* cv = new QVBoxLayout(corpo);
  cv->setSpacing(12);
  const auto lista = terminaisFiltrados();
  if (carregando_) {
    cv->addWidget(textoLista(QStringLiteral("Carregando...")));
  } else if (lista.isEmpty()) {
    cv->addWidget(textoLista(QStringLiteral("Nenhum terminal encontrado."),
                             QStringLiteral("color:#64748B; font-size:15px;"), QStringLiteral("vazioTerminais")),
                  0, Qt::AlignHCenter);
    cv->addWidget(AppButton::primary(QStringLiteral("Adicionar Terminal"),
                                     [self] {
                                       if (self) self->abrirDialogCadastroTerminal();
                                     }),
                  0, Qt::AlignHCenter);
  } else {
    // The loop index becomes the card's position, so names and codes follow the order produced by
    // the sort.
    for (int i = 0; i < lista.size(); ++i) cv->addWidget(cardTerminal(lista.at(i), i));
  }
  cv->addStretch();
  auto* rolagem = new QScrollArea;
  rolagem->setWidgetResizable(true);
  rolagem->setFrameShape(QFrame::NoFrame);
  rolagem->setWidget(corpo);
  v->addWidget(rolagem, 1);
  auto* rodape = new QHBoxLayout;
  rodape->addWidget(textoLista(rodapeTexto(), QStringLiteral("color:#475569;"), QStringLiteral("rodapeTerminais")));
  rodape->addStretch();
  rodape->addWidget(textoLista(QStringLiteral("Rolagem contínua ativa"), QStringLiteral("color:#94A3B8;")));
  v->addLayout(rodape);
  lista_ = pagina;
  pilha_->insertWidget(0, pagina);
  // With a form open the new list only waits behind it. Without this test, a remote answer
  // arriving during editing would take the user out of the form.
  if (!form_) pilha_->setCurrentWidget(pagina);
}

void TerminaisScreen::abrirConfiguracao(const ComputadorModel& computador) {
  QPointer<TerminaisScreen> self(this);
  // A form that is already open is closed first, so form_ refers to one form at a time.
  AppListFormStack::closeForm(pilha_, lista_, form_);
  TerminalFormScreen::Dependencias d;
  d.terminalService = deps_.terminalService;
  // Saving reloads the data and rebuilds the list behind the form; leaving the form is a separate
  // step, done by onFechar.
  d.onSaved = [self] {
    if (self) self->carregarDados();
  };
  d.onFechar = [self] {
    if (self) AppListFormStack::closeForm(self->pilha_, self->lista_, self->form_);
  };
  d.abrirCentralPagamentos = [self] {
    if (!self) return;
    // onVoltar has to be given to the payments screen before that screen exists. Both sides share
    // this holder, which is filled in right after construction, and its QPointer is null again
    // once the screen is destroyed.
    auto aberta = std::make_shared<QPointer<QWidget>>();
    ConfiguracoesPagamentosScreen::Dependencias p;
    p.onVoltar = [self, aberta] {
      if (!self || !*aberta) return;
      // back to the terminal's form it came from, or to the list once that has gone
      QWidget* volta = self->form_ ? static_cast<QWidget*>(self->form_.data()) : self->lista_.data();
      AppListFormStack::closeForm(self->pilha_, volta, *aberta);
    };
    auto* tela = new ConfiguracoesPagamentosScreen(std::move(p), self->pilha_);
    *aberta = tela;
    // The payments screen opens over the terminal's form without closing it, so form_ is still
    // there to return to.
    AppListFormStack::open(self->pilha_, tela);
  };
  form_ = new TerminalFormScreen(computador, filiais_, d);
  AppListFormStack::open(pilha_, form_);
}

// Checks the input, writes the terminal and returns the row as read back from the repository.
// Failures found here are thrown as AppException, with messages that the dialog shows to the user.
ComputadorModel TerminaisScreen::cadastrarTerminal(const QString& nome, const QString& filialId, const QString& tipo,
                                                   const QString& descricao) {
  if (nome.trimmed().isEmpty()) throw AppException(QStringLiteral("Informe o nome do terminal"));
  if (filiais_.isEmpty()) throw AppException(QStringLiteral("Nenhuma loja cadastrada para vincular o terminal."));
  // The first branch is the fallback: a filialId that matches none of the loaded branches still
  // registers the terminal there.
  FilialModel loja = filiais_.first();
  for (const FilialModel& f : filiais_) {
    if (f.id == filialId) loja = f;
  }
  ComputadorModel c(loja.empresaId, loja.id, nome.trimmed());
  c.descricao = descricao.trimmed();
  c.tipo = tipo;
  c.ativo = true;
  // The type sets the initial document switches: PDV starts with NFC-e only, ESCRITORIO with NF-e
  // only, and RETAGUARDA with neither.
  c.emitirNfce = tipo == QLatin1String("PDV");
  c.emitirNfe = tipo == QLatin1String("ESCRITORIO");
  // Must come before the insert. The result is held in ato until the function ends, so it is still
  // alive while the row is written and read back; dropping the variable would end it on this line.
  const auto ato = GuardaDeAcesso::exigirGestaoDaEmpresa(QStringLiteral("cadastrar terminais"));
  FilialRepository().adicionarComputador(c);
  // "cadastrado" and the settings that open next are for the stored row
  const std::optional<ComputadorModel> lido = FilialRepository().obterComputadorPorId(c.id);
  if (!lido) throw AppException(QStringLiteral("O terminal não foi encontrado depois de cadastrado."));
  return *lido;
}

// The function returns once the dialog has been opened, so what the handlers need later lives in
// shared pointers or in the dialog's own fields, not in local variables.
void TerminaisScreen::abrirDialogCadastroTerminal() {
  QPointer<TerminaisScreen> self(this);
  auto* conteudo = new QWidget;
  auto* v = new QVBoxLayout(conteudo);
  AppTextField::Options nome;
  nome.label = QStringLiteral("Nome do Terminal");
  nome.isRequired = true;
  nome.hint = QStringLiteral("Ex: Caixa 02");
  nome.initialValue = nomeSugerido();
  auto* campoNome = new AppTextField(nome);
  AppDropdown::Options loja;
  loja.label = QStringLiteral("Loja / Filial");
  loja.isRequired = true;
  for (const FilialModel& f : filiais_) loja.items << AppDropdownItem{f.id, f.nomeExibicao(), {}};
  // With no branch loaded the placeholder only fills the value; saving is then refused by
  // cadastrarTerminal, which checks for an empty branch list.
  auto filialEscolhida =
      std::make_shared<QString>(filiais_.isEmpty() ? QStringLiteral("filial-matriz") : filiais_.first().id);
  loja.value = *filialEscolhida;
  // The dropdown reports its choice through this callback and the save handler reads the shared
  // string. Empty values are ignored, so the last valid choice stands.
  loja.onChanged = [filialEscolhida](const QVariant& val) {
    if (!val.toString().isEmpty()) *filialEscolhida = val.toString();
  };
  auto tipoEscolhido = std::make_shared<QString>(QStringLiteral("PDV"));
  AppDropdown::Options tipo;
  tipo.label = QStringLiteral("Tipo de Terminal");
  tipo.value = *tipoEscolhido;
  tipo.items = {{QStringLiteral("PDV"), QStringLiteral("PDV (Frente de Caixa)"), {}},
                {QStringLiteral("ESCRITORIO"), QStringLiteral("Escritório"), {}},
                {QStringLiteral("RETAGUARDA"), QStringLiteral("Retaguarda"), {}}};
  tipo.onChanged = [tipoEscolhido](const QVariant& val) {
    if (!val.toString().isEmpty()) *tipoEscolhido = val.toString();
  };
  AppTextField::Options desc;
  desc.label = QStringLiteral("Descrição / Posição Física");
  auto* campoDesc = new AppTextField(desc);
  v->addWidget(campoNome);
  v->addWidget(new AppDropdown(loja));
  v->addWidget(new AppDropdown(tipo));
  v->addWidget(campoDesc);
  AppDialog::Options o;
  // The buttons are made before the dialog that receives them, so they share this holder, which is
  // filled in at the end.
  auto dialogo = std::make_shared<QPointer<AppDialog>>();
  auto* cancelar = AppButton::secondary(QStringLiteral("Cancelar"), [dialogo] {
    if (*dialogo) (*dialogo)->close();
  });
  auto* salvar = AppButton::primary(QStringLiteral("Salvar Terminal"), [=] {
    if (!self) return;
    // A blank name is marked on the field itself and the dialog stays open; cadastrarTerminal
    // repeats the test for its other callers.
    if (campoNome->text().trimmed().isEmpty()) {
      campoNome->setErrorText(QStringLiteral("Informe o nome do terminal"));
      return;
    }
    try {
      const ComputadorModel c =
          self->cadastrarTerminal(campoNome->text(), *filialEscolhida, *tipoEscolhido, campoDesc->text());
      // The order matters: the dialog closes only after the terminal is stored, the reload then
      // brings the new row into the list, and the settings form opens last over the rebuilt page.
      // If registration throws, the close is not reached and the typed values remain for another
      // try.
      if (*dialogo) (*dialogo)->close();
      self->carregarDados();
      AppToast::info(self, QStringLiteral("Terminal \"%1\" cadastrado com sucesso!").arg(c.nome));
      self->abrirConfiguracao(c);
    } catch (const std::exception& ex) {
      const auto* app = dynamic_cast<const AppException*>(&ex);
      AppToast::error(
          self, QStringLiteral("Erro ao criar terminal: ") + (app ? app->mensagem() : QString::fromUtf8(ex.what())));
    }
  });
  o.actions = {cancelar, salvar};
  *dialogo = new AppDialog(this, QStringLiteral("Cadastrar Novo Terminal"), conteudo, o);
  (*dialogo)->setObjectName(QStringLiteral("dialogCadastroTerminal"));
  (*dialogo)->openOver();
}
