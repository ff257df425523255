#include "screens/compras/fornecedores_screen.h"

#include <QVBoxLayout>

#include "core/database/texto_dobrado.h"
#include "core/utils/mask_utils.h"
#include "providers/fornecedor_provider.h"
#include "screens/compras/fornecedor_form_page.h"
#include "services/printing/export_service.h"
#include "widgets/list/app_list_page.h"

FornecedoresScreen::FornecedoresScreen(ComprasDependencias deps, QWidget* parent)
    : ListaPartesTela(parent), deps_(std::move(deps)) {
  deps_.completar();
  ListaPartesTextos t;
  t.modulo = QStringLiteral("Fornecedores");
  t.rotuloNovo = QStringLiteral("Novo Fornecedor");
  t.dicaBusca = QStringLiteral("Buscar fornecedor por nome, CPF ou CNPJ...");
  t.acaoEditar = QStringLiteral("Editar Fornecedor");
  t.iconeVazio = QStringLiteral("local_shipping");
  t.vazio = QStringLiteral("Nenhum fornecedor cadastrado");
  t.subtituloVazio = QStringLiteral("Clique em \"+ Novo Fornecedor\" para cadastrar seus parceiros de compras.");
  t.itemPlural = QStringLiteral("fornecedores");
  t.itemSingular = QStringLiteral("fornecedor");
  t.direitoNovo = QStringLiteral("cadastrar novos fornecedores");
  t.direitoEditar = QStringLiteral("editar dados de fornecedores");
  QList<AppDataColumn> c{
      ListaPartes::coluna(QStringLiteral("FORNECEDOR / RAZÃO SOCIAL"), 4, {}, Qt::AlignLeft, QStringLiteral("nome")),
      ListaPartes::coluna(QStringLiteral("DOCUMENTO (CNPJ/CPF)"), 3, {}, Qt::AlignLeft, QStringLiteral("doc")),
      ListaPartes::coluna(QStringLiteral("CONTATO / VENDEDOR"), 3, {}, Qt::AlignLeft, QStringLiteral("contato")),
      ListaPartes::coluna(QStringLiteral("CIDADE / UF"), 3, {}, Qt::AlignLeft, QStringLiteral("cidade")),
      ListaPartes::coluna(QStringLiteral("STATUS"), 1, 100.0, Qt::AlignCenter, QStringLiteral("status"))};
  c[4].color = [](const QVariantMap& r) {
    return r.value(QStringLiteral("status")).toString() == QLatin1String("ATIVO") ? QColor(0x16, 0xA3, 0x4A)
                                                                                  : QColor(0x94, 0xA3, 0xB8);
  };
  construir(std::move(t), c);
  if (deps_.fornecedores) resolver();
}

FornecedoresScreen::~FornecedoresScreen() = default;

void FornecedoresScreen::resolverDependencias() { deps_.resolverDe(this); }

AppStateHolder* FornecedoresScreen::provedor() const { return deps_.fornecedores; }

void FornecedoresScreen::carregar() {
  if (deps_.fornecedores) deps_.fornecedores->carregarFornecedores();
}

void FornecedoresScreen::recarregar() { carregar(); }

void FornecedoresScreen::carregarMais() {
  if (deps_.fornecedores) deps_.fornecedores->carregarMaisFornecedores();
}

QList<FornecedorModel> FornecedoresScreen::carregados() const {
  return deps_.fornecedores ? deps_.fornecedores->fornecedores() : QList<FornecedorModel>{};
}

bool FornecedoresScreen::passaBusca(const FornecedorModel& f, const QString& q) const {
  using TextoDobrado::dobrar;
  return dobrar(f.razaoSocial).contains(q) || dobrar(f.nomeFantasia.value_or(QString())).contains(q) ||
         f.cnpjCpf.value_or(QString()).toLower().contains(q) || dobrar(f.cidadeNome.value_or(QString())).contains(q) ||
         dobrar(f.contatoNome.value_or(QString())).contains(q);
}

QVariantMap FornecedoresScreen::linha(const FornecedorModel& f) const {
  QString nome = f.razaoSocial;
  if (!f.nomeFantasia.value_or(QString()).isEmpty()) nome += QStringLiteral("\n") + *f.nomeFantasia;
  QString contato = ListaPartes::traco(f.contatoNome.value_or(QString()));
  if (!f.celular.value_or(QString()).isEmpty())
    contato += QStringLiteral("\n") + MaskUtils::formatarTelefone(*f.celular);
  return {{QStringLiteral("nome"), nome},
          {QStringLiteral("doc"), ListaPartes::traco(MaskUtils::formatarCpfCnpj(f.cnpjCpf.value_or(QString())))},
          {QStringLiteral("contato"), contato},
          {QStringLiteral("cidade"), ListaPartes::cidadeUf(f.cidadeNome, f.estadoSigla)},
          {QStringLiteral("status"), f.ativo ? QStringLiteral("ATIVO") : QStringLiteral("INATIVO")}};
}

void FornecedoresScreen::mostrarCarga(AppDataTable* t, int linhas) const {
  t->setLoading(deps_.fornecedores->carregando() && linhas == 0);
  t->setLoadingMore(deps_.fornecedores->carregandoMais());
  t->setHasReachedEnd(deps_.fornecedores->fimDaLista());
  const int total = deps_.fornecedores->total();
  t->setTotalCount(total < 1 ? linhas : total);
}

FornecedoresScreen::Totais FornecedoresScreen::totais() const {
  Totais t;
  if (!deps_.fornecedores) return t;
  const auto& todos = deps_.fornecedores->fornecedores();
  t.total = static_cast<int>(todos.size());
  for (const FornecedorModel& f : todos) {
    t.ativos += f.ativo ? 1 : 0;
    t.comContato += f.contatoNome.value_or(QString()).isEmpty() ? 0 : 1;
  }
  t.inativos = t.total - t.ativos;
  return t;
}

void FornecedoresScreen::resumir(QVBoxLayout* resumo) const {
  const Totais t = totais();
  resumo->addWidget(new SummaryHeader({{QStringLiteral("Total de Fornecedores"),
                                        QString::number(t.total),
                                        QStringLiteral("parceiros cadastrados"),
                                        {},
                                        {}},
                                       {QStringLiteral("Fornecedores Ativos"),
                                        QString::number(t.ativos),
                                        QStringLiteral("disponíveis para compras"),
                                        QColor(0x16, 0xA3, 0x4A),
                                        {}},
                                       {QStringLiteral("Fornecedores Inativos"),
                                        QString::number(t.inativos),
                                        QStringLiteral("bloqueados para pedidos"),
                                        {},
                                        {}},
                                       {QStringLiteral("Com Contato Direto"),
                                        QString::number(t.comContato),
                                        QStringLiteral("vendedores identificados"),
                                        {},
                                        {}}},
                                      QStringLiteral("TOTALIZADORES")));
}

bool FornecedoresScreen::verificar(const QString& acao, const QString& descricao) {
  return deps_.verificar(this, acao, descricao);
}

FornecedorFormPage* FornecedoresScreen::novoFormulario(const std::optional<FornecedorModel>& fornecedor,
                                                       std::function<void()> voltar) {
  ComprasDependencias d = deps_;
  d.onVoltar = std::move(voltar);
  return new FornecedorFormPage(fornecedor, d);
}

FornecedoresScreen::Exportacao FornecedoresScreen::exportacao() const {
  Exportacao e;
  e.colunas = {QStringLiteral("Razão Social"), QStringLiteral("Nome Fantasia"),
               QStringLiteral("CNPJ / CPF"),   QStringLiteral("Telefone / Celular"),
               QStringLiteral("Contato"),      QStringLiteral("Cidade/UF"),
               QStringLiteral("Status")};
  int ativos = 0;
  for (const FornecedorModel& f : filtrados()) {
    ativos += f.ativo ? 1 : 0;
    e.linhas.append({f.razaoSocial, f.nomeFantasia.value_or(QString()), f.cnpjCpf.value_or(QString()),
                     f.celular.value_or(QString()), f.contatoNome.value_or(QString()),
                     f.cidadeNome.value_or(QString()) + QLatin1Char('/') + f.estadoSigla.value_or(QString()),
                     f.ativo ? QStringLiteral("Ativo") : QStringLiteral("Inativo")});
  }
  e.totais = {{QStringLiteral("Total de Fornecedores"), QString::number(e.linhas.size())},
              {QStringLiteral("Fornecedores Ativos"), QString::number(ativos)}};
  return e;
}

void FornecedoresScreen::exportar() {
  const Exportacao e = exportacao();
  ExportService::exportarListagem(this, {QStringLiteral("fornecedores"), QStringLiteral("Listagem de Fornecedores"),
                                         e.colunas, e.linhas, e.totais});
}
