#pragma once

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include "repositories/transporte_cadastro.h"
#include "services/auth/guarda_de_acesso.h"
#include "widgets/list/app_data_table.h"
#include "widgets/page/app_page_header.h"

class AppFormFooter;
class AppTextField;
class Database;
class InputFormatter;
class ListActionBar;
class QStackedWidget;
class QVBoxLayout;
class QWidget;

// What the transport register screens (carriers, drivers, vehicles, insurers, routes) build
// alike: their repositories' dependencies, form rows, table columns, the deletion's
// confirmation. Their list/form stack, summary box and search bar are the widget kit's.
namespace CadastroTransporte {

// The act the register's writes run in (its right asked of the user as stored now); kept while they write.
GuardaDeAcesso::Resultado exigirCadastro();

// What a register screen and its form are built over.
struct Dependencias {
  std::shared_ptr<Database> database;              // none: the process-wide one
  OutboxPort* outbox = nullptr;                    // none: the synchronisation's
  PoliticaExclusaoTransporte* politica = nullptr;  // none: the operation policy
  std::optional<QString> empresaId;                // none: the main company's
};

std::shared_ptr<Database> banco(const std::shared_ptr<Database>& database);  // none: the process-wide one
// The synchronisation's outbox and the operation policy stand in for those not given.
TransporteDependencias repositorio(const std::shared_ptr<Database>& database, OutboxPort* outbox,
                                   PoliticaExclusaoTransporte* politica);
template <class Dependencias>
TransporteDependencias repositorio(const Dependencias& d) {
  return repositorio(d.database, d.outbox, d.politica);
}
// The main company's id when none is given; a failed read is logged under `tela`.
void resolverEmpresa(std::optional<QString>& empresaId, const std::shared_ptr<Database>& database, const QString& tela);

// Fields side by side, each with its stretch.
QWidget* linha(const QList<QPair<QWidget*, int>>& itens);
std::optional<QString> ouNada(const QString& texto);  // trimmed; none when blank

AppDataColumn coluna(const QString& rotulo, int flex, std::optional<double> largura, Qt::Alignment alinhamento,
                     const QString& chave);
// The row's edit (blue) and delete (red) icons; each receives the row index.
AppDataColumn colunaEditarExcluir(const QString& dicaEditar, const QString& dicaExcluir,
                                  std::function<void(int)> editar, std::function<void(int)> excluir);

// Asks before deleting; a failure is shown in a popup titled `tituloErro` over `tela`, and
// `depois` runs only after a deletion. Nothing runs once `tela` is gone.
void confirmarExclusao(QWidget* tela, const QString& titulo, const QString& mensagem, const QString& tituloErro,
                       std::function<void()> excluir, std::function<void()> depois);

// A register's form: the header with its way back, the sections, the footer (save; delete
// only when `rotuloExcluir` is given), laid out in `pagina`. Returns the footer, whose
// buttons the form turns on and off while it saves.
struct Formulario {
  QString titulo;
  QString trilha;
  QString rotuloSalvar;
  QString rotuloExcluir;
  std::function<void()> voltar;
  std::function<void()> salvar;
  std::function<void()> excluir;
};
AppFormFooter* montarFormulario(QWidget* pagina, const QList<QWidget*>& secoes, const Formulario& f);

// A form's text field, named `nome` and kept in `campos` under it; typing clears its error.
AppTextField* campoTexto(QHash<QString, AppTextField*>& campos, const char* nome, const QString& rotulo,
                         const QString& valor, const QString& dica, bool obrigatorio = false,
                         std::shared_ptr<InputFormatter> formato = {}, int maximo = 0);

// The texts of a form's save.
struct Gravacao {
  QString naoLido;       // the failure when the saved row does not read back
  QString tituloErro;    // the failure's popup title
  QString prefixoToast;  // when given, the failure is a toast with this prefix instead of a popup
  QString criado, atualizado;
};
// Runs `gravarELer` (the save and its read-back, throwing on failure) with the footer busy;
// the success toast for a new or an edited record, or the failure said over `form`.
bool gravar(QWidget* form, AppFormFooter* rodape, bool& salvando, bool novo, const std::function<void()>& gravarELer,
            const Gravacao& t);

// A register's list page.
struct Lista {
  QString titulo, trilha, rotuloNovo;
  QString dicaBusca;
  QWidget* filtros = nullptr;    // beside the search
  bool limparFiltros = true;     // "Limpar filtros" while the list is narrowed
  QList<AppDataColumn> colunas;  // the actions' column follows
  QString dicaEditar, dicaExcluir;
  QString iconeVazio, tituloVazio, subtituloVazio;
  QString itemPlural, itemSingular;  // empty: the table's own
  bool recarregavel = false;         // F5 reloads the list
  QString erroCarga;                 // before the reason of a failed load
};
struct AcoesLista {
  std::function<void()> novo;
  std::function<void(const QString&)> buscar;
  std::function<void()> limpar;
  std::function<void()> recarregar;
  std::function<void(int)> abrir;
  AppDataColumn acoes;
};
struct PecasLista {
  QVBoxLayout* resumo = nullptr;
  ListActionBar* barra = nullptr;
  AppDataTable* tabela = nullptr;
  QWidget* pagina = nullptr;
};
// The header with "new", the summary box, the search bar and the table, added to `pilha`.
PecasLista montarLista(QStackedWidget* pilha, const Lista& l, AcoesLista a);

}  // namespace CadastroTransporte
