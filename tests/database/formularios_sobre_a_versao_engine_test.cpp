// The forms of the shared registers on every engine: a copy read, another copy saved, the first
// saved: refused with what differs and nothing put back; a record deleted since is never brought
// back. The product's reprice and the cash book's correction keep their figures, history and
// balance; a save over the version the synchronisation kept is merged field by field.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QTemporaryDir>

#include <functional>

#include "banco_do_programa.h"
#include "core/app_exception.h"
#include "core/audit/audit_context.h"
#include "core/database/escopo_de_operacao.h"
#include "core/database/versao_lida.h"
#include "core/utils/uuid_util.h"
#include "doubles/outbox_teste.h"
#include "models/armazem_model.h"
#include "models/cargo_model.h"
#include "models/categoria_model.h"
#include "models/cliente_model.h"
#include "models/conta_pagar_model.h"
#include "models/conta_receber_model.h"
#include "models/filial_model.h"
#include "models/forma_pagamento_model.h"
#include "models/fornecedor_model.h"
#include "models/livro_caixa_model.h"
#include "models/local_conta_model.h"
#include "models/motorista_model.h"
#include "models/plano_conta_model.h"
#include "models/produto_model.h"
#include "models/promocao_model.h"
#include "models/rota_model.h"
#include "models/servico_model.h"
#include "models/transportadora_model.h"
#include "models/usuario_model.h"
#include "models/veiculo_model.h"
#include "repositories/armazem_repository.h"
#include "repositories/cargo_repository.h"
#include "repositories/categoria_repository.h"
#include "repositories/cliente_repository.h"
#include "repositories/conta_pagar_repository.h"
#include "repositories/conta_receber_repository.h"
#include "repositories/filial_repository.h"
#include "repositories/forma_pagamento_repository.h"
#include "repositories/fornecedor_repository.h"
#include "repositories/livro_caixa_repository.h"
#include "repositories/local_conta_repository.h"
#include "repositories/motorista_repository.h"
#include "repositories/plano_conta_repository.h"
#include "repositories/produto_repository.h"
#include "repositories/promocao_repository.h"
#include "repositories/rota_repository.h"
#include "repositories/servico_repository.h"
#include "repositories/transportadora_repository.h"
#include "repositories/usuario_repository.h"
#include "repositories/veiculo_repository.h"
#include "scratch_databases.h"
#include "support/test_env.h"

namespace {

// Some registers keep their texts in capitals.
std::string maiusculas(const QVariant& v) { return v.toString().toUpper().toStdString(); }

// One engine to run the suite on. The name ends up in the test name, so it has to be unique and
// made of characters GoogleTest accepts there.
struct MotorFormularios {
  std::string nome;
  DatabaseType tipo;
};
// GoogleTest finds this by argument lookup and prints the engine's name for a parameter instead of
// its raw bytes.
void PrintTo(const MotorFormularios& m, std::ostream* os) { *os << m.nome; }

// Removals of transport records are the operation policy's; here every one may go.
class PoliticaQueAceita : public PoliticaExclusaoTransporte {
 public:
  // An empty optional means no refusal, so the transport repositories can delete whatever record
  // the test gives them.
  std::optional<QString> recusa(DatabaseExecutor&, const QString&, const QString&) override { return std::nullopt; }
};

// What each register's functions need to reach the database. The queue and the policy are plain
// pointers to members of the fixture, which owns them and must outlive every call made through
// this struct.
struct Contexto {
  std::shared_ptr<Database> db;
  OutboxDeTeste* fila;
  PoliticaExclusaoTransporte* politica;
  // Random start shared by the ids of one test, so rows left in a server database by an earlier
  // run do not collide with new ones.
  QString pre;
  bool sqlite = false;  // a server's store needs no row of its own for a warehouse
  TransporteDependencias transporte() const { return {db, fila, politica}; }
};

// One register saved by its form: `criar` stores a record, `salvar` saves the form's copy (the
// row as the form read it, with its user's edits), `excluir` deletes it as its screen does.
// No screen removes these: a removal arrives from the central server, as a pull writes it.
void apagarComoUmaRecepcao(Contexto& x, const char* tabela, const QString& id) {
  // Writes the mark directly, without going through a repository, and leaves the version as it
  // was. A table name cannot be a bound parameter, so it is placed into the text; callers pass
  // fixed literals.
  x.db->rawUpdate(QStringLiteral("UPDATE %1 SET deletado_em = ? WHERE id = ?").arg(QLatin1String(tabela)),
                  {QStringLiteral("2026-12-10T15:00:00.000Z"), id});
}

// The three functions hide the differences between repositories, so one test body can walk through
// all the registers. The two columns must be different, must accept free text and must survive the
// model's fromMap, because the tests write a phrase into them and look for it in the row
// afterwards.
struct Cadastro {
  const char* tabela;
  std::function<void(Contexto&, const QString& id)> criar;
  std::function<void(Contexto&, const QVariantMap& copia)> salvar;
  std::function<void(Contexto&, const QString& id)> excluir;
  const char* campoA;  // the stale form's column
  const char* campoB;  // the other save's column
};

// Built once and returned by reference, so a pointer to an entry stays valid for the whole run.
// The product entry has to remain first, since the reprice test takes it by position; the cash
// book and the customer are looked up by table name.
const QList<Cadastro>& cadastros() {
  static const QList<Cadastro> c = {
      {"produtos",
       [](Contexto& x, const QString& id) {
         ProdutoModel p(x.pre + id.right(8), QStringLiteral("Café 500 g"), 700, 1200, QString());
         p.id = id;
         p.unidade = QStringLiteral("UN");
         ProdutoRepository(x.db, *x.fila).insert(p);
       },
       [](Contexto& x, const QVariantMap& m) { ProdutoRepository(x.db, *x.fila).update(ProdutoModel::fromMap(m)); },
       [](Contexto& x, const QString& id) { ProdutoRepository(x.db, *x.fila).softDelete(id, QStringLiteral("Ana")); },
       "descricao", "codigo_barras"},
      {"clientes",
       [](Contexto& x, const QString& id) {
         // The limit of 10000 is the starting value of the merge test, where one save raises it to
         // 25000 and a later form tries 5000.
         ClienteModel m;
         m.id = id;
         m.nome = QStringLiteral("Dona Rosa");
         m.limiteCreditoCentavos = 10000;
         ClienteRepository(x.db, *x.fila).insert(m);
       },
       [](Contexto& x, const QVariantMap& m) { ClienteRepository(x.db, *x.fila).update(ClienteModel::fromMap(m)); },
       [](Contexto& x, const QString& id) { ClienteRepository(x.db, *x.fila).deleteSoft(id); }, "observacoes", "email"},
      {"fornecedores",
       [](Contexto& x, const QString& id) {
         FornecedorRepository(x.db, *x.fila).insert(FornecedorModel(QStringLiteral("Atacado Bom Preço Ltda"), id, id));
       },
       [](Contexto& x, const QVariantMap& m) {
         FornecedorRepository(x.db, *x.fila).update(FornecedorModel::fromMap(m));
       },
       [](Contexto& x, const QString& id) { FornecedorRepository(x.db, *x.fila).deleteSoft(id); }, "observacoes",
       "email"},
      {"locais_conta",
       [](Contexto& x, const QString& id) {
         LocalContaModel m;
         m.id = id;
         m.nome = QStringLiteral("Banco da loja");
         m.tipo = QStringLiteral("CONTA_CORRENTE");
         LocalContaRepository(x.db, *x.fila).insert(m);
       },
       [](Contexto& x, const QVariantMap& m) {
         // This update reports a missing row by returning 0 instead of throwing. Turning that into
         // an exception lets the tests see every refusal the same way; without it a save that
         // wrote nothing would look accepted.
         if (LocalContaRepository(x.db, *x.fila).update(LocalContaModel::fromMap(m)) == 0)
           throw AppException(QStringLiteral("conta não encontrada"));
       },
       [](Contexto& x, const QString& id) { LocalContaRepository(x.db, *x.fila).remove(id); }, "agencia", "nome"},
      {"livro_caixa",
       [](Contexto& x, const QString& id) {
         // The entry needs an account to post against, so one is created first. Its id is the
         // entry's id plus "-conta", which the balance test rebuilds to find the account.
         LocalContaModel conta;
         conta.id = id + QStringLiteral("-conta");
         conta.nome = QStringLiteral("Caixa ") + id.right(6);
         conta.tipo = QStringLiteral("CAIXA");
         LocalContaRepository(x.db, *x.fila).insert(conta);
         LivroCaixaModel l;
         l.id = id;
         l.dataMovimento = QDateTime(QDate(2026, 12, 10), QTime(15, 0), Qt::UTC);
         l.tipo = QStringLiteral("SAIDA");
         l.descricao = QStringLiteral("Frete");
         // An outgoing amount: on a new account it takes the balance from 0 to -4000, the figure
         // the balance test starts from.
         l.valorCentavos = 4000;
         l.localContaId = conta.id;
         LivroCaixaRepository(x.db, *x.fila).insert(l);
       },
       [](Contexto& x, const QVariantMap& m) {
         LivroCaixaRepository(x.db, *x.fila).update(LivroCaixaModel::fromMap(m));
       },
       [](Contexto& x, const QString& id) { LivroCaixaRepository(x.db, *x.fila).remove(id); }, "observacao",
       "descricao"},
      {"categorias",
       [](Contexto& x, const QString& id) {
         // The tail of the id keeps names apart when several tests create a category in the same
         // database.
         CategoriaModel m(QStringLiteral("Bebidas ") + id.right(6));
         // Both identifiers take the same value, so the row can be found by the id the test
         // generated.
         m.id = m.syncId = id;
         CategoriaRepository(x.db, *x.fila).insert(m);
       },
       [](Contexto& x, const QVariantMap& m) { CategoriaRepository(x.db, *x.fila).update(CategoriaModel::fromMap(m)); },
       [](Contexto& x, const QString& id) { CategoriaRepository(x.db, *x.fila).softDelete(id); }, "nome", "cor_hex"},
      {"formas_pagamento",
       [](Contexto& x, const QString& id) {
         FormaPagamentoModel m;
         m.id = id;
         m.nome = QStringLiteral("Cartão ") + id.right(6);
         m.tipo = QStringLiteral("CARTAO_CREDITO");
         FormaPagamentoRepository(x.db, *x.fila).insert(m);
       },
       [](Contexto& x, const QVariantMap& m) {
         FormaPagamentoRepository(x.db, *x.fila).update(FormaPagamentoModel::fromMap(m));
       },
       [](Contexto& x, const QString& id) { FormaPagamentoRepository(x.db, *x.fila).softDelete(id); }, "operadora_nome",
       "cor_hex"},
      {"plano_contas",
       [](Contexto& x, const QString& id) {
         PlanoContaModel m;
         m.id = id;
         m.nome = QStringLiteral("Despesas com frete");
         m.tipo = QStringLiteral("DESPESA");
         PlanoContaRepository(x.db, *x.fila).insert(m);
       },
       [](Contexto& x, const QVariantMap& m) {
         // As with the accounts, a count of 0 becomes an exception so that a save without effect
         // is not taken for a success.
         if (PlanoContaRepository(x.db, *x.fila).update(PlanoContaModel::fromMap(m)) == 0)
           throw AppException(QStringLiteral("conta não encontrada"));
       },
       [](Contexto& x, const QString& id) { PlanoContaRepository(x.db, *x.fila).remove(id); }, "descricao", "nome"},
      {"servicos",
       [](Contexto& x, const QString& id) {
         ServicoModel s;
         s.id = id;
         s.empresaId = x.pre + QStringLiteral("emp");
         s.codigoInterno = id;
         s.descricao = QStringLiteral("Manutenção");
         s.valorPadraoCentavos = 5000;
         // The same call creates the record here and saves the form below. The transport registers
         // work this way too, so an insert must not be what happens when a stale or deleted record
         // is saved again.
         ServicoRepository({x.db, x.fila}).salvar(s);
       },
       [](Contexto& x, const QVariantMap& m) {
         ServicoRepository({x.db, x.fila}).salvar(ServicoModel::fromMap(m));
       },
       [](Contexto& x, const QString& id) {
         ServicoRepository({x.db, x.fila}).excluir(id);
       },
       "descricao_completa", "descricao"},
      {"transportadoras",
       [](Contexto& x, const QString& id) {
         TransportadoraModel m;
         m.id = id;
         m.razaoSocial = QStringLiteral("Transportes Rápidos Ltda");
         TransportadoraRepository(x.transporte()).salvar(m);
       },
       [](Contexto& x, const QVariantMap& m) {
         TransportadoraRepository(x.transporte()).salvar(TransportadoraModel::fromMap(m));
       },
       [](Contexto& x, const QString& id) { TransportadoraRepository(x.transporte()).excluir(id); }, "observacao",
       "nome_fantasia"},
      {"veiculos",
       [](Contexto& x, const QString& id) {
         VeiculoModel m;
         m.id = id;
         m.placa = QStringLiteral("ABC1D23");
         VeiculoRepository(x.transporte()).salvar(m);
       },
       [](Contexto& x, const QVariantMap& m) { VeiculoRepository(x.transporte()).salvar(VeiculoModel::fromMap(m)); },
       [](Contexto& x, const QString& id) { VeiculoRepository(x.transporte()).excluir(id); }, "observacao",
       "proprietario_nome"},
      {"motoristas",
       [](Contexto& x, const QString& id) {
         MotoristaModel m;
         m.id = id;
         m.nome = QStringLiteral("João Condutor");
         // The driver's document is a fixed value shared by every run, unlike the names above that
         // carry part of the id.
         m.cpf = QStringLiteral("52998224725");
         MotoristaRepository(x.transporte()).salvar(m);
       },
       [](Contexto& x, const QVariantMap& m) {
         MotoristaRepository(x.transporte()).salvar(MotoristaModel::fromMap(m));
       },
       [](Contexto& x, const QString& id) { MotoristaRepository(x.transporte()).excluir(id); }, "observacao", "email"},
      {"rotas",
       [](Contexto& x, const QString& id) {
         RotaModel m;
         m.id = id;
         m.descricao = QStringLiteral("Belém a Castanhal");
         m.origemMunicipioNome = QStringLiteral("Belém");
         m.origemUf = m.destinoUf = QStringLiteral("PA");
         m.destinoMunicipioNome = QStringLiteral("Castanhal");
         RotaRepository(x.transporte()).salvar(m);
       },
       [](Contexto& x, const QVariantMap& m) { RotaRepository(x.transporte()).salvar(RotaModel::fromMap(m)); },
       [](Contexto& x, const QString& id) { RotaRepository(x.transporte()).excluir(id); }, "descricao",
       "destino_municipio_nome"},
      {"usuarios",
       [](Contexto& x, const QString& id) {
         UsuarioModel u(id, QStringLiteral("Olga Operadora"), id, QString(), QStringLiteral("Operador"), false);
         // The hash is plain placeholder text; nothing here logs in with it.
         u.passwordHash = QStringLiteral("hash-da-olga");
         UsuarioRepository(x.db, x.fila).insert(u);
       },
       [](Contexto& x, const QVariantMap& m) { UsuarioRepository(x.db, x.fila).update(UsuarioModel::fromMap(m)); },
       [](Contexto& x, const QString& id) { apagarComoUmaRecepcao(x, "usuarios", id); }, "nome", "cargo"},
      {"promocoes",
       [](Contexto& x, const QString& id) {
         PromocaoModel p;
         p.id = p.uuid = id;
         p.nome = QStringLiteral("Semana do café");
         p.status = StatusPromocao::active;
         PromocaoRepository(x.db, *x.fila).salvar(p, {}, {}, QStringLiteral("Bia Balcão"));
       },
       [](Contexto& x, const QVariantMap& m) {
         PromocaoRepository r(x.db, *x.fila);
         // The form's map holds the columns of the promotion's own row and no items. The stored
         // items are read back and handed to the save, so that the edit under test changes the
         // header and does not empty the list. When the record is not found, an empty list goes in
         // and the save itself has to refuse.
         const std::optional<PromocaoModel> guardada = r.obterPorId(m.value("id").toString());
         r.salvar(PromocaoModel::fromMap(m), {}, guardada ? guardada->itens : QList<PromocaoItemModel>{},
                  QStringLiteral("Bia Balcão"));
       },
       [](Contexto& x, const QString& id) {
         PromocaoRepository(x.db, *x.fila).softDelete(id, QStringLiteral("encerrada"), QStringLiteral("Ana"));
       },
       "descricao", "nome"},
      {"armazens",
       [](Contexto& x, const QString& id) {
         const QString loja = id + QStringLiteral("-loja");
         // On SQLite the store row is inserted by hand before the warehouse that points to it. On
         // the servers the warehouse is created with a store id that has no row of its own.
         if (x.sqlite)
           x.db->insert("filiais", {{"id", loja},
                                    {"empresa_id", "empresa-principal"},
                                    {"nome", QStringLiteral("Loja ") + id.right(6)},
                                    {"criado_em", "2026-12-01T08:00:00.000Z"}});
         ArmazemModel a;
         a.id = id;
         a.empresaId = QStringLiteral("empresa-principal");
         a.filialId = loja;
         a.codigo = QStringLiteral("ARM") + id.right(4);
         a.nome = QStringLiteral("Depósito dos fundos");
         a.tipo = TipoArmazem::DEPOSITO;
         ArmazemRepository(x.db, *x.fila).criar(a);
       },
       [](Contexto& x, const QVariantMap& m) { ArmazemRepository(x.db, *x.fila).atualizar(ArmazemModel::fromMap(m)); },
       [](Contexto& x, const QString& id) { ArmazemRepository(x.db, *x.fila).inativar(id); }, "descricao", "nome"},
      {"contas_pagar",
       [](Contexto& x, const QString& id) {
         ContaPagarModel c;
         c.id = id;
         c.descricao = QStringLiteral("Aluguel");
         c.fornecedorNome = QStringLiteral("Imobiliária");
         c.valorCentavos = 150000;
         c.dataEmissao = QDateTime(QDate(2026, 12, 1), QTime(10, 0), Qt::UTC);
         c.dataVencimento = QDateTime(QDate(2026, 12, 20), QTime(10, 0), Qt::UTC);
         c.origemTipo = QStringLiteral("MANUAL");
         ContaPagarRepository(x.db, *x.fila).insert(c);
       },
       [](Contexto& x, const QVariantMap& m) {
         // A title that was not updated returns 0, which has to surface as a refusal. The
         // receivables below follow the same rule.
         if (ContaPagarRepository(x.db, *x.fila).update(ContaPagarModel::fromMap(m)) == 0)
           throw AppException(QStringLiteral("título não encontrado"));
       },
       [](Contexto& x, const QString& id) { ContaPagarRepository(x.db, *x.fila).remove(id); }, "observacao",
       "documento_numero"},
      {"contas_receber",
       [](Contexto& x, const QString& id) {
         ContaReceberModel c;
         c.id = id;
         c.descricao = QStringLiteral("Serviço prestado");
         c.clienteNome = QStringLiteral("Dona Rosa");
         c.valorCentavos = 32000;
         c.dataEmissao = QDateTime(QDate(2026, 12, 1), QTime(10, 0), Qt::UTC);
         c.dataVencimento = QDateTime(QDate(2026, 12, 20), QTime(10, 0), Qt::UTC);
         ContaReceberRepository(x.db, *x.fila).insert(c);
       },
       [](Contexto& x, const QVariantMap& m) {
         if (ContaReceberRepository(x.db, *x.fila).update(ContaReceberModel::fromMap(m)) == 0)
           throw AppException(QStringLiteral("título não encontrado"));
       },
       [](Contexto& x, const QString& id) { ContaReceberRepository(x.db, *x.fila).remove(id); }, "observacao",
       "documento_numero"},
      {"roles",
       [](Contexto& x, const QString& id) {
         CargoModel c;
         c.id = id;
         c.nome = QStringLiteral("Conferente ") + id.right(6);
         c.descricao = QStringLiteral("Confere as notas");
         CargoRepository(x.db, x.fila).save(c, QSet<QString>{});
       },
       [](Contexto& x, const QVariantMap& m) {
         CargoRepository r(x.db, x.fila);
         // The save takes the full set of permissions along with the role, so the current set is
         // read and passed back. An empty set here would ask for the role's permissions to be
         // removed as part of a text edit.
         r.save(CargoModel::fromMap(m), r.getPermissionsForRole(m.value("id").toString()));
       },
       [](Contexto& x, const QString& id) { apagarComoUmaRecepcao(x, "roles", id); }, "descricao", "nome"},
      {"filiais",
       [](Contexto& x, const QString& id) {
         FilialModel f;
         f.id = id;
         f.empresaId = QStringLiteral("empresa-principal");
         f.nome = QStringLiteral("Loja do centro ") + id.right(6);
         f.codigo = id.right(4);
         // This repository is built from the database alone, without the test's outbox.
         FilialRepository(x.db).insert(f);
       },
       [](Contexto& x, const QVariantMap& m) { FilialRepository(x.db).update(FilialModel::fromMap(m)); },
       [](Contexto& x, const QString& id) { apagarComoUmaRecepcao(x, "filiais", id); }, "complemento", "bairro"},
  };
  return c;
}

// Gives each test the program's database on the engine under test, an audit user and a system
// scope that lets the saves write. The context points at the queue and the policy declared beside
// it, so it is of use only while the fixture lives.
class FormulariosSobreAVersaoTest : public ::testing::TestWithParam<MotorFormularios> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    // Must come before the database is opened, so that settings read on the way are looked up in
    // the temporary folder. Qt ignores this path for the native format on Windows and macOS.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir_.filePath("prefs"));
    // SQLite works on a file in the temporary folder; the other engines need the environment that
    // names their server.
    if (GetParam().tipo != DatabaseType::sqlite) BALCORA_REQUIRE_SERVER(ScratchDatabases::requiredEnv(GetParam().tipo));
    db_ = bancoDoPrograma(GetParam().tipo, dir_.filePath("pdv.db"));
    // The values follow the declaration order of Contexto, so a field added there in the middle
    // has to be added here as well. The prefix is eight characters of a UUID plus a hyphen.
    x_ = {db_, &fila_, &politica_, UuidUtil::v4().left(8) + QLatin1Char('-'), GetParam().tipo == DatabaseType::sqlite};
    AuditContext::setUsuario(std::nullopt, std::nullopt, QStringLiteral("u-form"), QStringLiteral("Bia Balcão"));
    // the rights of each register are the write guard's own tests; here every save may write
    escopo_.emplace(EscopoDeOperacao::sistema(QStringLiteral("preparo do teste")));
  }
  void TearDown() override {
    // The scope opened last in SetUp is closed first, while the database still exists. On a server
    // the connection is closed here directly; on SQLite this reference is dropped first and the
    // shared helper then closes the file.
    escopo_.reset();
    AuditContext::clear();
    if (db_ && GetParam().tipo != DatabaseType::sqlite) db_->close();
    db_.reset();
    if (GetParam().tipo == DatabaseType::sqlite) DatabaseHelper::instance().close();
  }
  QVariantMap linha(const char* tabela, const QString& id) {
    // Reads the row whether or not it is marked deleted, which the deletion test depends on. With
    // no match, value(0) gives an empty map instead of failing.
    return db_->rawQuery(QStringLiteral("SELECT * FROM %1 WHERE id = ?").arg(QLatin1String(tabela)), {id}).value(0);
  }
  qint64 numero(const QString& sql, const QVariantList& args = {}) {
    // A missing row or a null gives -1, so it cannot be mistaken for a count or a balance of 0.
    return db_->firstIntValue(sql, args).value_or(-1);
  }
  // The refusal's text, or empty when the save went through.
  static QString recusa(const std::function<void()>& salvar) {
    try {
      salvar();
    } catch (const AppException& e) {
      // An empty result means the save was accepted, so a refusal without text is returned as "?".
      // Exceptions of other types are not caught and fail the test, so a database error does not
      // pass for a refusal.
      return e.mensagem().isEmpty() ? QStringLiteral("?") : e.mensagem();
    }
    return {};
  }
  // The shared prefix plus 12 characters of a new UUID, giving each record of a test its own id.
  QString novoId() const { return x_.pre + UuidUtil::v4().left(12); }

  QTemporaryDir dir_;
  std::shared_ptr<Database> db_;
  OutboxDeTeste fila_;
  PoliticaQueAceita politica_;
  Contexto x_;
  std::optional<EscopoDeOperacao> escopo_;
};

// Walks each register through two forms opened on the same row. B saves first and must win, A is
// refused without a trace, and A's edit is accepted once made on a fresh copy.
TEST_P(FormulariosSobreAVersaoTest, AStaleFormIsRefusedAndPutsNothingBack) {
  for (const Cadastro& c : cadastros()) {
    SCOPED_TRACE(c.tabela);
    const QString id = novoId();
    ASSERT_NO_THROW(c.criar(x_, id));
    QVariantMap formA = linha(c.tabela, id);
    // Both copies carry the same version and last change, as if two terminals had opened the
    // record at the same moment.
    QVariantMap formB = formA;
    ASSERT_FALSE(formA.isEmpty());

    formB.insert(c.campoB, QStringLiteral("Salvo antes"));
    ASSERT_EQ(recusa([&] { c.salvar(x_, formB); }), QString());
    // Taken after the accepted save, as the state the refused one must leave untouched.
    const QVariantMap depoisDeB = linha(c.tabela, id);
    ASSERT_EQ(maiusculas(depoisDeB.value(c.campoB)), "SALVO ANTES");

    formA.insert(c.campoA, QStringLiteral("Salvo depois"));
    const QString msg = recusa([&] { c.salvar(x_, formA); });
    // The stem is matched without its ending because the message agrees in gender with the
    // register: alterado or alterada.
    EXPECT_TRUE(msg.contains(QStringLiteral("alterad"))) << msg.toStdString();
    EXPECT_TRUE(msg.contains(QStringLiteral("Nada foi gravado"))) << msg.toStdString();
    const QVariantMap agora = linha(c.tabela, id);
    EXPECT_EQ(maiusculas(agora.value(c.campoB)), "SALVO ANTES");
    // Checks both halves of a partial write: B's column could have been put back to the old value,
    // or A's could have been stored in spite of the message.
    EXPECT_NE(maiusculas(agora.value(c.campoA)), "SALVO DEPOIS");
    // A refusal must not use up a version. In a table without that column both sides read as 0.
    EXPECT_EQ(agora.value("version").toLongLong(), depoisDeB.value("version").toLongLong());

    // reopened, the same edit goes through over the version stored now
    QVariantMap reaberto = agora;
    // The copy now holds the current version and B's text, so the same edit no longer conflicts.
    reaberto.insert(c.campoA, QStringLiteral("Salvo depois"));
    ASSERT_EQ(recusa([&] { c.salvar(x_, reaberto); }), QString());
    const QVariantMap fim = linha(c.tabela, id);
    EXPECT_EQ(maiusculas(fim.value(c.campoA)), "SALVO DEPOIS");
    // The accepted save writes A's column and must carry B's along, which shows that reopening
    // really picked up the other change.
    EXPECT_EQ(maiusculas(fim.value(c.campoB)), "SALVO ANTES");
    // a layout that keeps no version is judged by its last change instead
    if (fim.contains("version"))
      EXPECT_EQ(fim.value("version").toLongLong(), agora.value("version").toLongLong() + 1);
    else
      EXPECT_NE(fim.value("atualizado_em").toString(), agora.value("atualizado_em").toString());
  }
}

// The form is read before the deletion, so it still shows the record as live, with an empty
// deletado_em. Writing that copy back whole would revive the record, and this must be refused in
// every register.
TEST_P(FormulariosSobreAVersaoTest, ARecordDeletedSinceTheFormOpenedStaysDeleted) {
  for (const Cadastro& c : cadastros()) {
    SCOPED_TRACE(c.tabela);
    const QString id = novoId();
    ASSERT_NO_THROW(c.criar(x_, id));
    QVariantMap form = linha(c.tabela, id);
    ASSERT_NO_THROW(c.excluir(x_, id));
    // Keeps the deletion time as first written, to compare after the refused save.
    const QVariantMap excluida = linha(c.tabela, id);

    form.insert(c.campoA, QStringLiteral("Salvo depois"));
    const QString msg = recusa([&] { c.salvar(x_, form); });
    // Again a stem, for excluído and excluída.
    EXPECT_TRUE(msg.contains(QStringLiteral("excluíd"))) << msg.toStdString();
    const QVariantMap agora = linha(c.tabela, id);
    // Deletion only marks the row, so it must still be there; an empty map would make the checks
    // after it meaningless.
    ASSERT_FALSE(agora.isEmpty());
    EXPECT_FALSE(agora.value("deletado_em").toString().isEmpty());
    // The same time as before means the save neither cleared the mark nor deleted the record a
    // second time.
    EXPECT_EQ(agora.value("deletado_em").toString(), excluida.value("deletado_em").toString());
    EXPECT_NE(maiusculas(agora.value(c.campoA)), "SALVO DEPOIS");
  }
}

// A product form opened before a reprice and a new cost, saved with only its description changed:
// refused; the price, the cost, the price history and the label queue stay as the reprice left
// them; the product deleted since is not found again by its code.
TEST_P(FormulariosSobreAVersaoTest, AProductFormOpenedBeforeARepriceKeepsThePriceAndItsHistory) {
  // Relies on the product being the first entry of the list.
  const Cadastro& produto = cadastros().first();
  const QString id = novoId();
  produto.criar(x_, id);
  const QVariantMap aberto = linha("produtos", id);
  QVariantMap reprecificado = aberto;
  // The sale price goes to 1350 and the cost to 800, both different from the values the product
  // was created with, so the stale copy disagrees in two fields.
  reprecificado.insert("preco_venda_centavos", 1350);
  reprecificado.insert("preco_custo_centavos", 800);
  ASSERT_EQ(recusa([&] { produto.salvar(x_, reprecificado); }), QString());
  // A function rather than a number, because the count is taken once after the reprice and again
  // after the refused save.
  const auto historico = [&] {
    return numero(QStringLiteral("SELECT COUNT(*) FROM product_price_history WHERE product_id = ?"), {id});
  };
  const auto etiquetas = [&] {
    return numero(QStringLiteral("SELECT COUNT(*) FROM price_change_label_status WHERE product_id = ?"), {id});
  };
  const qint64 historicoAntes = historico();
  // At least one history row must exist; if the reprice had recorded nothing, finding the count
  // unchanged later would prove nothing.
  ASSERT_GE(historicoAntes, 1);
  // No minimum is required for the labels, only that the refused save adds or removes none.
  const qint64 etiquetasAntes = etiquetas();

  QVariantMap velho = aberto;
  // The user touched just the description, but the copy still holds the old price and cost. Stored
  // whole, it would undo the reprice and might log it as another price change.
  velho.insert("descricao", QStringLiteral("Café 500 g extraforte"));
  const QString msg = recusa([&] { produto.salvar(x_, velho); });
  EXPECT_TRUE(msg.startsWith(QStringLiteral("Este produto foi alterado em outro terminal"))) << msg.toStdString();
  // The message has to name the fields that differ, so the user knows what changed before opening
  // the product again.
  EXPECT_TRUE(msg.contains(QStringLiteral("preço de venda"))) << msg.toStdString();
  EXPECT_TRUE(msg.contains(QStringLiteral("preço de custo"))) << msg.toStdString();
  EXPECT_TRUE(msg.contains(QStringLiteral("Reabra")) || msg.contains(QStringLiteral("reabra"))) << msg.toStdString();
  const QVariantMap agora = linha("produtos", id);
  EXPECT_EQ(agora.value("preco_venda_centavos").toLongLong(), 1350);
  EXPECT_EQ(agora.value("preco_custo_centavos").toLongLong(), 800);
  // The description is the one edit this form made, so finding the original text shows that no
  // part of the save was stored.
  EXPECT_EQ(agora.value("descricao").toString(), "Café 500 g");
  EXPECT_EQ(historico(), historicoAntes);
  EXPECT_EQ(etiquetas(), etiquetasAntes);

  const QString codigo = agora.value("codigo_interno").toString();
  ProdutoRepository(db_, fila_).softDelete(id, QStringLiteral("Ana"));
  // This copy was read after the reprice, so its price and cost agree with the stored row and the
  // refusal has to speak of the deletion.
  QVariantMap reaberto = agora;
  reaberto.insert("descricao", QStringLiteral("Café 500 g extraforte"));
  EXPECT_TRUE(recusa([&] { produto.salvar(x_, reaberto); }).contains(QStringLiteral("excluído")));
  // A lookup by code must not return a deleted product, although its row is still in the table.
  EXPECT_FALSE(ProdutoRepository(db_, fila_).getByCodigo(codigo).has_value());
}

// A cash-book correction made on another terminal is not undone by a form read before it, and
// the account's balance stays where the correction put it.
TEST_P(FormulariosSobreAVersaoTest, ACashBookCorrectionAndItsBalanceStand) {
  const Cadastro* livro = nullptr;
  // Compares the text of the names and not the pointers, and the assertion after the loop stops
  // the test if the entry was renamed or removed.
  for (const Cadastro& c : cadastros())
    if (QLatin1String(c.tabela) == QLatin1String("livro_caixa")) livro = &c;
  ASSERT_NE(livro, nullptr);
  const QString id = novoId();
  livro->criar(x_, id);
  const QString conta = id + QStringLiteral("-conta");
  // Read from the account's stored balance, which the repository has to keep in step with the
  // entries.
  const auto saldo = [&] {
    return numero(QStringLiteral("SELECT saldo_atual_centavos FROM locais_conta WHERE id = ?"), {conta});
  };
  ASSERT_EQ(saldo(), -4000);
  const QVariantMap aberto = linha("livro_caixa", id);
  QVariantMap corrigido = aberto;
  // The balance must go from -4000 to -4500: the old amount is taken out and the new one put in.
  // Posting the correction on top of the old amount would give -8500.
  corrigido.insert("valor_centavos", 4500);
  ASSERT_EQ(recusa([&] { livro->salvar(x_, corrigido); }), QString());
  ASSERT_EQ(saldo(), -4500);

  QVariantMap velho = aberto;
  // Only the note is edited, yet the copy still says 4000. Accepting it would set the entry back
  // and move the balance to -4000 again.
  velho.insert("observacao", QStringLiteral("nota 123"));
  const QString msg = recusa([&] { livro->salvar(x_, velho); });
  EXPECT_TRUE(msg.contains(QStringLiteral("valor"))) << msg.toStdString();
  // Entry and balance are checked separately, since a refusal halfway through could leave one
  // changed without the other.
  EXPECT_EQ(numero(QStringLiteral("SELECT valor_centavos FROM livro_caixa WHERE id = ?"), {id}), 4500);
  EXPECT_EQ(saldo(), -4500);

  // Removing the entry gives its 4500 back to the account, from -4500 to 0.
  LivroCaixaRepository(db_, fila_).remove(id);
  ASSERT_EQ(saldo(), 0);
  // Saving the corrected copy again must fail and leave the balance at 0; posting it would take
  // 4500 out for an entry that no longer counts. Any refusal text will do here.
  EXPECT_FALSE(recusa([&] { livro->salvar(x_, corrigido); }).isEmpty());
  EXPECT_EQ(saldo(), 0);
}

// Where the synchronisation kept the row as the form read it, the save is merged field by field:
// the field the other save changed stays, the one this form changed is written; a field both
// changed is refused.
TEST_P(FormulariosSobreAVersaoTest, ASaveOverAKeptVersionIsMergedFieldByField) {
  // The merge needs the row as the form read it, which is kept in this table. An engine whose
  // database lacks the table has no base to compare with, so the test is skipped there.
  if (!db_->hasTable(QStringLiteral("sync_versoes_base"))) GTEST_SKIP() << "sem versões guardadas neste motor";
  const Cadastro* cliente = nullptr;
  for (const Cadastro& c : cadastros())
    if (QLatin1String(c.tabela) == QLatin1String("clientes")) cliente = &c;
  const QString id = novoId();
  cliente->criar(x_, id);
  const QVariantMap aberto = linha("clientes", id);
  // the row as received at its version, as a pull leaves it
  QVariantMap dados;
  // A null column becomes an explicit null pointer, so the JSON holds null and not an empty value
  // of the column's type.
  for (auto it = aberto.cbegin(); it != aberto.cend(); ++it)
    dados.insert(it.key(), it.value().isNull() ? QVariant::fromValue(nullptr) : it.value());
  // The kept copy is filed under the version the form carries. That match is what lets a later
  // save find the common starting point and tell its own edits from the other terminal's.
  db_->insert(QStringLiteral("sync_versoes_base"),
              {{"tabela", "clientes"},
               {"registro_id", id},
               {"versao", aberto.value("version").toLongLong()},
               {"dados", QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(dados)).toJson())},
               {"anteriores", "[]"},
               {"atualizado_em", "2026-12-10T15:00:00.000Z"}});
  QVariantMap outro = aberto;
  // The first save changes the limit from 10000 to 25000 and moves the row past the version both
  // forms were opened on.
  outro.insert("limite_credito_centavos", 25000);
  ASSERT_EQ(recusa([&] { cliente->salvar(x_, outro); }), QString());

  QVariantMap velho = aberto;
  // This form changes the e-mail and still shows a limit of 10000. That equals the base, so it is
  // not counted as an edit and the stored 25000 stays, while the e-mail, which nobody else
  // touched, is written.
  velho.insert("email", QStringLiteral("rosa@exemplo.com.br"));
  ASSERT_EQ(recusa([&] { cliente->salvar(x_, velho); }), QString());
  QVariantMap agora = linha("clientes", id);
  EXPECT_EQ(agora.value("limite_credito_centavos").toLongLong(), 25000);
  EXPECT_EQ(agora.value("email").toString(), "rosa@exemplo.com.br");

  QVariantMap conflito = aberto;
  // Here the base is 10000, the stored value 25000 and the form's 5000. Both sides moved away from
  // the base in different directions, so there is no value to choose and the save is refused.
  conflito.insert("limite_credito_centavos", 5000);
  // The refusal names the field in conflict, and the stored 25000 must survive it.
  EXPECT_TRUE(recusa([&] { cliente->salvar(x_, conflito); }).contains(QStringLiteral("limite de crédito")));
  EXPECT_EQ(linha("clientes", id).value("limite_credito_centavos").toLongLong(), 25000);
}

// A field the form left as read is never counted as changed, whichever way an engine, the
// server's copy in JSON or the model hands it back.
TEST(MesmoValorDoCampoTest, AValueHandedBackInAnotherSpellingIsTheSame) {
  // Each case gives two values, whether they count as the same, and a label for the failure
  // message. A number matches its text form, so 12.5 equals "12.50", but two digit-only texts are
  // codes and "0789" differs from "789". An empty text equals null while 0 does not, and times are
  // compared as instants: 15:00Z is 12:00 at -03:00.
  const struct {
    const char* caso;
    QVariant a, b;
    bool igual;
  } casos[] = {
      {"decimal e texto do servidor", 12.5, QStringLiteral("12.50"), true},
      {"dois textos decimais", QStringLiteral("12.50"), QStringLiteral("12.5"), true},
      {"inteiro guardado como real", qlonglong(1200), 1200.0, true},
      {"inteiro em texto", QStringLiteral("1200"), 1200.0, true},
      {"real em texto e inteiro", QStringLiteral("1200.0"), qlonglong(1200), true},
      {"marca e inteiro", true, 1, true},
      {"marca e texto", false, QStringLiteral("0"), true},
      {"vazio e nulo", QString(), QVariant(), true},
      {"valores diferentes", 12.5, QStringLiteral("12.51"), false},
      {"dois códigos", QStringLiteral("0789"), QStringLiteral("789"), false},
      {"texto e decimal", QStringLiteral("12.5 kg"), 12.5, false},
      {"maiúsculas", QStringLiteral("Café"), QStringLiteral("café"), false},
      {"o mesmo instante", QStringLiteral("2026-12-10T15:00:00.000Z"), QStringLiteral("2026-12-10T12:00:00.000-03:00"),
       true},
      {"outro instante", QStringLiteral("2026-12-10T15:00:00.000Z"), QStringLiteral("2026-12-10T15:00:01.000Z"), false},
      {"zero e nulo", 0, QVariant(), false},
  };
  for (const auto& c : casos) {
    EXPECT_EQ(VersaoLida::mesmoValor(c.a, c.b), c.igual) << c.caso;
    // Each pair is also tried the other way round, because the stored value and the form's value
    // may come in either position and the answer must not depend on it.
    EXPECT_EQ(VersaoLida::mesmoValor(c.b, c.a), c.igual) << c.caso << " (invertido)";
  }
}

// Repeats each fixture test once per engine, with the engine's name as the last part of the test
// name. MariaDB runs through the mysql type. The value comparison above is a plain TEST that needs
// no database and runs once.
INSTANTIATE_TEST_SUITE_P(Motores, FormulariosSobreAVersaoTest,
                         ::testing::Values(MotorFormularios{"sqlite", DatabaseType::sqlite},
                                           MotorFormularios{"postgresql", DatabaseType::postgresql},
                                           MotorFormularios{"mariadb", DatabaseType::mysql}),
                         [](const ::testing::TestParamInfo<MotorFormularios>& i) { return i.param.nome; });

}  // namespace
