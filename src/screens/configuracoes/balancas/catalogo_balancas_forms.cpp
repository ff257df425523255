/*
 * Builds the dialogs that create and edit scale manufacturers, models and communication profiles,
 * with the ids and labels they need. A form function copies the row, or a blank one, into shared
 * state; switches and drop-downs write to that state as they change, while text fields are read on
 * saving. Its `gravar` closure merges both into a fresh copy, stamps the times and hands it to the
 * repository. `abrirDialogo` runs the save in a fixed order: name check, access check, write,
 * close, `salvo`, toast. An exception from the access check or the write leaves the dialog open.
 */
#include "screens/configuracoes/balancas/catalogo_balancas_forms.h"

#include "core/utils/log.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_toast.h"
#include "repositories/balanca_catalogo_repository.h"
#include "services/auth/guarda_de_acesso.h"
#include "services/hardware/balanca/balanca_protocolos.h"
#include "widgets/button/app_button.h"
#include "widgets/form/app_choice_fields.h"
#include "widgets/form/app_text_area.h"
#include "widgets/form/app_text_field.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QPointer>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace CatalogoBalancasForms {

// Accented letters are dropped, not turned into their plain form, because the pattern runs after
// lower-casing and keeps nothing outside a-z and 0-9. A name without such characters gives an
// empty slug.
QString slug(const QString& nome) {
  static const QRegularExpression fora(QStringLiteral("[^a-z0-9]"));
  return nome.trimmed().toLower().remove(fora);
}

// With "fab", "Toledo" and 1700000012345 the remainder is 2345 and the id is "fab-toledo-2345".
// The remainder is not padded, so a time ending in 0007 adds just "7". For "prf" the name plays no
// part and the whole time is used.
QString novoId(const QString& prefixo, const QString& nome, qint64 agoraMs) {
  if (prefixo == QLatin1String("prf")) return QStringLiteral("prf-%1").arg(agoraMs);
  // The two-string `arg` fills both places in one pass, and the number then takes %3.
  return QStringLiteral("%1-%2-%3").arg(prefixo, slug(nome)).arg(agoraMs % 10000);
}

// The first manufacturer whose id matches gives the name. The result is a display text for
// drop-downs and cards; the rows themselves are linked by `fabricanteId`.
QString rotuloModelo(const BalancaModeloModel& m, const QList<BalancaFabricanteModel>& fabricantes) {
  QString fab;
  for (const auto& f : fabricantes) {
    if (f.id == m.fabricanteId) {
      fab = f.nome;
      break;
    }
  }
  return fab + QLatin1Char(' ') + m.nomeModelo;
}

namespace {

// Turns blank input into no value, so an optional column holds either trimmed text or nothing: "
// " becomes none and " Fit " becomes "Fit".
std::optional<QString> textoOuNada(const QString& t) {
  const QString v = t.trimmed();
  return v.isEmpty() ? std::nullopt : std::optional<QString>(v);
}

// A drop-down that keeps a current value that is not among its choices (shown as itself).
// A required one says so by the "*" of its label.
AppDropdown* escolha(const QString& rotulo, const QVariant& atual, QList<AppDropdownItem> itens,
                     std::function<void(const QVariant&)> mudou) {
  bool presente = false;
  // The comparison is between QVariants, so the items should carry the same type as the current
  // value: ints for baud rate, data bits and timeouts, strings for codes and ids.
  for (const auto& i : itens) presente |= i.value == atual;
  // A stored baud rate of 1200 is not in the profile form's list, so it is put first as "1200" and
  // stays selected. Without this, opening an old row would show no match for what it holds. An
  // invalid or empty value gets no entry of its own.
  if (!presente && atual.isValid() && !atual.toString().isEmpty())
    itens.prepend(AppDropdownItem{atual, atual.toString(), {}});
  AppDropdown::Options o;
  o.label = rotulo;
  o.items = itens;
  o.value = atual;
  o.onChanged = [mudou](const QVariant& v) {
    // An invalid variant means no choice, and passing it on would overwrite the form's state with
    // an empty string or 0.
    if (v.isValid()) mudou(v);
  };
  return new AppDropdown(o);
}

// The field keeps its own text; nothing is copied back to the form's state while typing. The
// `gravar` closures read `text()` when "Salvar" is pressed.
AppTextField* texto(const QString& rotulo, const QString& dica, const QString& inicial, bool obrigatorio = false) {
  AppTextField::Options o;
  o.label = rotulo;
  o.hint = dica;
  o.initialValue = inicial;
  o.isRequired = obrigatorio;
  return new AppTextField(o);
}

// Puts two fields on one row. The equal stretch factors share the width evenly, and the 12 px gap
// matches the spacing between rows in `coluna`.
QWidget* lado(QWidget* a, QWidget* b) {
  auto* w = new QWidget;
  auto* h = new QHBoxLayout(w);
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(12);
  h->addWidget(a, 1);
  h->addWidget(b, 1);
  return w;
}

// Opens the dialog; `gravar` writes and answers the saved row's id, or throws.
AppDialog* abrirDialogo(QWidget* context, const QString& titulo, QWidget* conteudo, AppTextField* nome,
                        const QString& semNome, const QString& sucesso, std::shared_ptr<BalancaCatalogoRepository> repo,
                        BalancaCatalogoRepository::Tabela tabela, std::function<QString()> gravar, Salvo salvo) {
  // The buttons are made before the dialog that holds them, so their handlers share this holder,
  // which is filled further down. The inner QPointer turns null once the dialog is destroyed,
  // hence the tests before closing.
  auto dialogo = std::make_shared<QPointer<AppDialog>>();
  QPointer<QWidget> ctx(context);
  auto* cancelar = AppButton::secondary(QStringLiteral("Cancelar"), [dialogo] {
    if (*dialogo) (*dialogo)->close();
  });
  // Captures by value: the handler outlives this function, so it needs its own copies of the
  // texts, the repository pointer and both callbacks. `nome` is a raw pointer and is valid while
  // the dialog's content exists.
  auto* salvar = AppButton::primary(QStringLiteral("Salvar"), [=] {
    // The name is the one field checked here, and before anything is written; a name of spaces
    // counts as missing. The `gravar` closures rely on this and do not test it again.
    if (nome->text().trimmed().isEmpty()) {
      AppToast::error(*dialogo, semNome);
      return;
    }
    QString id;
    try {
      // `ato` is a named local so that it lives until the end of the `try` block and therefore
      // spans the write. A refusal thrown here reaches the same handler as a failed write, and
      // `gravar` is then not run.
      const auto ato = GuardaDeAcesso::exigirGestaoDaEmpresa(QStringLiteral("alterar o catálogo de balanças"));
      id = gravar();
    } catch (const std::exception& e) {
      // the dialog keeps its values: "Salvar" can be pressed again
      Log::warn(QStringLiteral("[CatalogoBalancasScreen] Falha ao salvar: ") + QString::fromUtf8(e.what()));
      AppToast::error(*dialogo, QStringLiteral("Erro ao salvar: ") + QString::fromUtf8(e.what()));
      return;
    }
    // Closing comes before `salvo`, which reloads the screen beneath. WA_DeleteOnClose defers the
    // deletion to the event loop, so this handler can still use its captures after the call.
    if (*dialogo) (*dialogo)->close();
    if (salvo) salvo();
    // The success toast depends on the repository finding the row live under the returned id, not
    // merely on the write having returned. It is shown on `context`, since the dialog is already
    // closed, and `ctx` covers a context destroyed meanwhile.
    if (ctx && repo->linhaViva(tabela, id)) AppToast::info(ctx, sucesso);
  });
  salvar->setObjectName(QStringLiteral("salvarCatalogo"));
  AppDialog::Options o;
  o.actions = {cancelar, salvar};
  o.maxWidth = 620;
  *dialogo = new AppDialog(context, titulo, conteudo, o);
  (*dialogo)->setAttribute(Qt::WA_DeleteOnClose);
  (*dialogo)->openOver();
  // The dialog deletes itself on closing, so a caller that wants to keep this pointer should hold
  // it in a QPointer.
  return *dialogo;
}

// Stacks the fields in list order, top to bottom. The layout makes them children of the returned
// widget, which is what ties their lifetime to the dialog's content.
QWidget* coluna(const QList<QWidget*>& filhos) {
  auto* w = new QWidget;
  auto* v = new QVBoxLayout(w);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(12);
  for (QWidget* f : filhos) v->addWidget(f);
  return w;
}

}  // namespace

// An `existente` value means edit and its absence means create; that decides the title, the id and
// the creation time. The caller's row is copied, so cancelling leaves it as it was.
AppDialog* fabricante(QWidget* context, std::shared_ptr<BalancaCatalogoRepository> repo,
                      const std::optional<BalancaFabricanteModel>& existente, Salvo salvo) {
  // Shared ownership is needed because the switch handler and `gravar` both run after this
  // function has returned and must see the same object.
  auto estado = std::make_shared<BalancaFabricanteModel>(existente.value_or(BalancaFabricanteModel{}));
  auto* nome =
      texto(QStringLiteral("Nome do Fabricante *"), QStringLiteral("Ex: Toledo, Filizola, Urano, Elgin"), estado->nome);
  nome->setObjectName(QStringLiteral("nome"));
  auto* descricao = texto(QStringLiteral("Descrição / Informações"), {}, estado->descricao.value_or(QString()));
  auto* site = texto(QStringLiteral("Site de Suporte / Documentação"), QStringLiteral("https://..."),
                     estado->siteSuporte.value_or(QString()));
  auto* ativo = AppSwitch::showingPresses(
      estado->ativo, [estado](bool v) { estado->ativo = v; }, QStringLiteral("Fabricante Ativo"), QStringLiteral("Sim"),
      QStringLiteral("Não"));
  const bool novo = !existente.has_value();
  // Runs on "Salvar" while the dialog is still open, so the captured field pointers are valid.
  auto gravar = [=] {
    // Works on a copy so that a failed write leaves `estado` as the user set it. A second press
    // starts again from the same state and the current texts, with a new id if the row is new.
    BalancaFabricanteModel f = *estado;
    if (novo) {
      // The id is built from the name as typed at this moment. On an edit this block is skipped,
      // so renaming a manufacturer keeps its id and the models that point to it still match.
      f.id = novoId(QStringLiteral("fab"), nome->text(), QDateTime::currentMSecsSinceEpoch());
      f.criadoEm = QDateTime::currentDateTime();
    }
    f.nome = nome->text().trimmed();
    f.descricao = textoOuNada(descricao->text());
    f.siteSuporte = textoOuNada(site->text());
    f.atualizadoEm = QDateTime::currentDateTime();
    // The author fields and the deletion mark are emptied on new and edited rows alike, so the row
    // handed over carries none of the values it was loaded with.
    f.criadoPor.reset();
    f.atualizadoPor.reset();
    f.excluidoEm.reset();
    repo->salvarFabricante(f);
    // Returned so that `abrirDialogo` can look the row up again before reporting success.
    return f.id;
  };
  return abrirDialogo(context,
                      novo ? QStringLiteral("Novo Fabricante de Balança") : QStringLiteral("Editar Fabricante"),
                      coluna({nome, descricao, site, ativo}), nome, QStringLiteral("Informe o nome do fabricante."),
                      QStringLiteral("Fabricante salvo com sucesso!"), repo,
                      BalancaCatalogoRepository::Tabela::fabricantes, gravar, std::move(salvo));
}

AppDialog* modelo(QWidget* context, std::shared_ptr<BalancaCatalogoRepository> repo,
                  const QList<BalancaFabricanteModel>& fabricantes, const std::optional<BalancaModeloModel>& existente,
                  Salvo salvo) {
  // A model must belong to a manufacturer, so with an empty list no dialog is built. Callers have
  // to accept a null result.
  if (fabricantes.isEmpty()) {
    AppToast::error(context, QStringLiteral("Cadastre primeiro ao menos um fabricante."));
    return nullptr;
  }
  auto estado = std::make_shared<BalancaModeloModel>(existente.value_or(BalancaModeloModel{}));
  // Gives a new model a valid manufacturer even if the drop-down is not touched, since `onChanged`
  // runs on a change and not for the initial value. An edited model keeps its own, and if that id
  // is missing from the list `escolha` shows the id itself.
  if (!existente) estado->fabricanteId = fabricantes.first().id;
  QList<AppDropdownItem> fabs;
  for (const auto& f : fabricantes) fabs << AppDropdownItem{f.id, f.nome, {}};
  auto* fab = escolha(QStringLiteral("Fabricante *"), estado->fabricanteId, fabs,
                      [estado](const QVariant& v) { estado->fabricanteId = v.toString(); });
  auto* nome =
      texto(QStringLiteral("Nome do Modelo *"), QStringLiteral("Ex: Prix 3, CS-15, DP-30"), estado->nomeModelo);
  nome->setObjectName(QStringLiteral("nome"));
  auto* variante = texto(QStringLiteral("Variante / Família"), QStringLiteral("Ex: Fit, Platina, Light"),
                         estado->variante.value_or(QString()));
  QList<AppDropdownItem> status;
  // The value of an item is the status's stored text and its label the enumerator's name. The
  // handler below turns the chosen text back into the enum, so both conversion functions have to
  // agree on the texts.
  for (const auto& [v, n] : {std::pair{StatusCompatibilidadeBalanca::cadastrado, "cadastrado"},
                             std::pair{StatusCompatibilidadeBalanca::protocoloImplementado, "protocoloImplementado"},
                             std::pair{StatusCompatibilidadeBalanca::aguardandoTeste, "aguardandoTeste"},
                             std::pair{StatusCompatibilidadeBalanca::testadoFisicamente, "testadoFisicamente"},
                             std::pair{StatusCompatibilidadeBalanca::inativo, "inativo"}})
    status << AppDropdownItem{statusCompatibilidadeBalancaTexto(v), QString::fromLatin1(n), {}};
  auto* statusCampo =
      escolha(QStringLiteral("Status de Compatibilidade"),
              statusCompatibilidadeBalancaTexto(estado->statusCompatibilidade), status, [estado](const QVariant& v) {
                estado->statusCompatibilidade = statusCompatibilidadeBalancaFromString(v.toString());
              });
  auto* tipo =
      texto(QStringLiteral("Tipo de Equipamento"), QStringLiteral("CHECKOUT / PESADORA"), estado->tipoEquipamento);
  AppTextArea::Options io;
  io.label = QStringLiteral("Instruções de Configuração (Manual do Cliente)");
  io.hint = QStringLiteral("Orientações sobre dip switches, comandos do teclado da balança ou jumpers...");
  io.initialValue = estado->instrucoesConfiguracao.value_or(QString());
  io.minLines = 3;
  auto* instrucoes = new AppTextArea(io);
  auto* obs = texto(QStringLiteral("Observações Técnicas Internas"), {}, estado->observacoes.value_or(QString()));
  auto* captura = AppSwitch::showingPresses(
      estado->possuiCapturaDireta, [estado](bool v) { estado->possuiCapturaDireta = v; },
      QStringLiteral("Possui Captura Direta no PDV"),
      QStringLiteral("Balança capaz de transmitir peso para software de automação comercial."),
      QStringLiteral("Balança capaz de transmitir peso para software de automação comercial."));
  auto* ativo = AppSwitch::showingPresses(
      estado->ativo, [estado](bool v) { estado->ativo = v; }, QStringLiteral("Modelo Ativo no Catálogo"),
      QStringLiteral("Sim"), QStringLiteral("Não"));
  const bool novo = !existente.has_value();
  auto gravar = [=] {
    BalancaModeloModel m = *estado;
    if (novo) {
      m.id = novoId(QStringLiteral("mod"), nome->text(), QDateTime::currentMSecsSinceEpoch());
      m.criadoEm = QDateTime::currentDateTime();
    }
    m.nomeModelo = nome->text().trimmed();
    m.variante = textoOuNada(variante->text());
    // The equipment type is not optional in the row: a field left blank is saved as "CHECKOUT",
    // while " PESADORA " is saved as "PESADORA".
    m.tipoEquipamento = tipo->text().trimmed().isEmpty() ? QStringLiteral("CHECKOUT") : tipo->text().trimmed();
    m.instrucoesConfiguracao = textoOuNada(instrucoes->text());
    m.observacoes = textoOuNada(obs->text());
    // This form has no field for `descricao`. An edited row keeps the text it came with, trimmed,
    // and a blank one becomes no value.
    m.descricao = m.descricao ? textoOuNada(*m.descricao) : std::nullopt;
    m.atualizadoEm = QDateTime::currentDateTime();
    m.criadoPor.reset();
    m.atualizadoPor.reset();
    m.excluidoEm.reset();
    repo->salvarModelo(m);
    return m.id;
  };
  return abrirDialogo(context, novo ? QStringLiteral("Novo Modelo de Balança") : QStringLiteral("Editar Modelo"),
                      coluna({fab, lado(nome, variante), lado(statusCampo, tipo), instrucoes, obs, captura, ativo}),
                      nome, QStringLiteral("Informe o nome do modelo."), QStringLiteral("Modelo salvo com sucesso!"),
                      repo, BalancaCatalogoRepository::Tabela::modelos, gravar, std::move(salvo));
}

AppDialog* perfil(QWidget* context, std::shared_ptr<BalancaCatalogoRepository> repo,
                  const QList<BalancaModeloModel>& modelos, const QList<BalancaFabricanteModel>& fabricantes,
                  const std::optional<BalancaPerfilModel>& existente, const std::optional<QString>& modeloPredefinidoId,
                  Salvo salvo) {
  // The same rule as for models: a profile needs a model to refer to, so there is no dialog
  // without one and the result is null.
  if (modelos.isEmpty()) {
    AppToast::error(context, QStringLiteral("Cadastre primeiro ao menos um modelo."));
    return nullptr;
  }
  auto estado = std::make_shared<BalancaPerfilModel>();
  if (existente) {
    *estado = *existente;
  } else {
    // The starting values apply to new profiles alone; an edited one takes its whole row above.
    // The model asked for by the caller wins over the first in the list. Fields not set here keep
    // the defaults of `BalancaPerfilModel`.
    estado->modeloId = modeloPredefinidoId.value_or(modelos.first().id);
    estado->nomePerfil = QStringLiteral("Padrão Serial (RS-232)");
    estado->modoTransmissao = QStringLiteral("CONTINUA");
    estado->perfilPadrao = true;
    estado->ativo = true;
  }
  QList<AppDropdownItem> mods;
  for (const auto& m : modelos) mods << AppDropdownItem{m.id, rotuloModelo(m, fabricantes), {}};
  auto* modelo = escolha(QStringLiteral("Modelo Vinculado *"), estado->modeloId, mods,
                         [estado](const QVariant& v) { estado->modeloId = v.toString(); });
  auto* nome = texto(QStringLiteral("Nome do Perfil *"), QStringLiteral("Ex: Padrão Toledo 9600-8-N-1 (Cabo Serial)"),
                     estado->nomePerfil);
  nome->setObjectName(QStringLiteral("nome"));
  auto* conexao = escolha(QStringLiteral("Tipo de Conexão"), estado->tipoConexao,
                          {{QStringLiteral("SERIAL_COM"), QStringLiteral("Serial COM (RS-232)"), {}},
                           {QStringLiteral("USB_SERIAL"), QStringLiteral("USB Serial / Virtual"), {}}},
                          [estado](const QVariant& v) { estado->tipoConexao = v.toString(); });
  QList<AppDropdownItem> protos;
  // The choices come from the protocol registry, so a protocol added there appears here without a
  // change to this form. A stored code the registry no longer lists is kept by `escolha`.
  for (const auto& p : BalancaProtocolRegistry::todos()) protos << AppDropdownItem{p.codigo, p.nome, {}};
  auto* protocolo = escolha(QStringLiteral("Protocolo Implementado *"), estado->protocoloId, protos,
                            [estado](const QVariant& v) { estado->protocoloId = v.toString(); });
  QList<AppDropdownItem> bauds;
  // The items hold ints, as `baudRate` does, and the handler reads them back with `toInt`. The
  // label is the number as text.
  for (int b : {2400, 4800, 9600, 19200, 38400, 115200}) bauds << AppDropdownItem{b, QString::number(b), {}};
  auto* baud = escolha(QStringLiteral("Baud Rate"), estado->baudRate, bauds,
                       [estado](const QVariant& v) { estado->baudRate = v.toInt(); });
  auto* dados = escolha(QStringLiteral("Data Bits"), estado->dataBits,
                        {{8, QStringLiteral("8 bits"), {}}, {7, QStringLiteral("7 bits"), {}}},
                        [estado](const QVariant& v) { estado->dataBits = v.toInt(); });
  auto* paridade = escolha(QStringLiteral("Paridade"), estado->paridade,
                           {{QStringLiteral("NONE"), QStringLiteral("Nenhuma (None)"), {}},
                            {QStringLiteral("EVEN"), QStringLiteral("Par (Even)"), {}},
                            {QStringLiteral("ODD"), QStringLiteral("Ímpar (Odd)"), {}}},
                           [estado](const QVariant& v) { estado->paridade = v.toString(); });
  auto* parada = escolha(QStringLiteral("Stop Bits"), estado->stopBits,
                         {{1, QStringLiteral("1 Stop Bit"), {}}, {2, QStringLiteral("2 Stop Bits"), {}}},
                         [estado](const QVariant& v) { estado->stopBits = v.toInt(); });
  auto* modo = escolha(QStringLiteral("Modo de Transmissão"), estado->modoTransmissao,
                       {{QStringLiteral("CONTINUA"), QStringLiteral("Transmissão Contínua"), {}},
                        {QStringLiteral("DEMANDA_ENQ"), QStringLiteral("Sob Demanda (Comando ENQ)"), {}},
                        {QStringLiteral("ESTAVEL"), QStringLiteral("Ao Estabilizar"), {}}},
                       [estado](const QVariant& v) { estado->modoTransmissao = v.toString(); });
  QList<AppDropdownItem> tempos;
  for (int t : {1000, 1500, 2000, 3000}) tempos << AppDropdownItem{t, QStringLiteral("%1 ms").arg(t), {}};
  auto* timeout = escolha(QStringLiteral("Timeout (ms)"), estado->timeoutMs, tempos,
                          [estado](const QVariant& v) { estado->timeoutMs = v.toInt(); });
  auto* obs = texto(QStringLiteral("Observações Técnicas / Fonte da Documentação"),
                    QStringLiteral("Ex: Manual de Programação Toledo Prix 3 versão 2.4 - Item 5.1"),
                    estado->observacoesTecnicas.value_or(QString()));
  auto* padrao = AppSwitch::showingPresses(
      estado->perfilPadrao, [estado](bool v) { estado->perfilPadrao = v; },
      QStringLiteral("Definir como Perfil Padrão do Modelo"),
      QStringLiteral("Será sugerido e selecionado automaticamente no terminal do cliente."),
      QStringLiteral("Será sugerido e selecionado automaticamente no terminal do cliente."));
  padrao->setObjectName(QStringLiteral("perfilPadrao"));
  auto* ativo = AppSwitch::showingPresses(
      estado->ativo, [estado](bool v) { estado->ativo = v; }, QStringLiteral("Perfil Ativo"), QStringLiteral("Sim"),
      QStringLiteral("Não"));
  const bool novo = !existente.has_value();
  auto gravar = [=] {
    BalancaPerfilModel p = *estado;
    if (novo) {
      // For the "prf" prefix the name passed here does not affect the id, which is "prf-" and the
      // full time in milliseconds.
      p.id = novoId(QStringLiteral("prf"), nome->text(), QDateTime::currentMSecsSinceEpoch());
      p.criadoEm = QDateTime::currentDateTime();
    }
    p.nomePerfil = nome->text().trimmed();
    p.observacoesTecnicas = textoOuNada(obs->text());
    // The form offers no choice of weight unit and no extra parameters. A save sets "KG" and
    // empties `parametrosAdicionais`, on edited profiles as well, whatever the loaded row held.
    p.unidadePeso = QStringLiteral("KG");
    p.parametrosAdicionais.reset();
    p.atualizadoEm = QDateTime::currentDateTime();
    p.criadoPor.reset();
    p.atualizadoPor.reset();
    p.excluidoEm.reset();
    repo->salvarPerfil(p);
    return p.id;
  };
  return abrirDialogo(
      context, novo ? QStringLiteral("Novo Perfil de Comunicação") : QStringLiteral("Editar Perfil de Comunicação"),
      coluna({modelo, nome, lado(conexao, protocolo), lado(baud, dados), lado(paridade, parada), lado(modo, timeout),
              obs, padrao, ativo}),
      nome, QStringLiteral("Informe o nome do perfil."), QStringLiteral("Perfil de comunicação salvo com sucesso!"),
      repo, BalancaCatalogoRepository::Tabela::perfis, gravar, std::move(salvo));
}

}  // namespace CatalogoBalancasForms
