// The back office's settings, money and users through the writers their screens call: a user without
// the right is refused with the right's name and nothing is written; with it the row is there with its
// trail; a user deactivated since the login is refused at the next write.
#include "venda_fixture.h"

#include <QDate>

#include <functional>

#include "core/app_exception.h"
#include "core/audit/audit_context.h"
#include "core/database/escopo_de_operacao.h"
#include "core/database/guarda_de_escrita.h"
#include "core/utils/clock.h"
#include "models/cargo_model.h"
#include "models/livro_caixa_model.h"
#include "models/local_conta_model.h"
#include "models/plano_conta_model.h"
#include "providers/configuracao_provider.h"
#include "providers/financeiro_provider.h"
#include "providers/livro_caixa_provider.h"
#include "providers/usuario_provider.h"
#include "repositories/cargo_repository.h"
#include "repositories/compra_configuracao_repository.h"
#include "repositories/configuracao_repository.h"
#include "repositories/despesa_recorrente_repository.h"
#include "repositories/fiscal_sequencia_repository.h"
#include "repositories/livro_caixa_repository.h"
#include "repositories/restaurante/restaurante_config_repository.h"
#include "repositories/usuario_repository.h"
#include "services/auth/autorizacao_service.h"
#include "services/auth/guarda_de_acesso.h"
#include "services/financeiro/despesa_recorrente_service.h"
#include "services/usuarios/perfis_acesso_service.h"
#include "support/direitos_do_teste.h"

namespace {

// Tables written outside an act, as told by the listener below; emptied in SetUp and again before
// each check that needs a fresh list.
QStringList foraDeAto;
void anotar(const QString& tabela, const QString&) { foraDeAto << tabela; }

// Prepares two accounts with a zero balance and an active entry in the chart of accounts, which
// the money cases then move or switch off.
class DireitosDaRetaguardaTest : public VendaFixture {
 protected:
  void SetUp() override {
    VendaFixture::SetUp();
    AutorizacaoService::instance().setDatabase(nullptr);
    foraDeAto.clear();
    anterior_ = GuardaDeEscrita::aoEscreverForaDeAto(&anotar);
    // Covers the rest of SetUp: the accounts and the chart entry are planted as the system's work,
    // before anybody logs in.
    const EscopoDeOperacao preparo = EscopoDeOperacao::sistema(QStringLiteral("preparo do teste"));
    // Both balances start at zero, so a movement on either account shows directly in its balance.
    for (const char* id : {"conta-caixa", "conta-banco"})
      db()->insert(QStringLiteral("locais_conta"), {{"id", id},
                                                    {"nome", QStringLiteral("Conta ") + id},
                                                    {"saldo_inicial_centavos", 0},
                                                    {"saldo_atual_centavos", 0},
                                                    {"criado_em", "2026-01-01T00:00:00.000Z"}});
    DespesaRecorrenteRepository(db()).listar(false);  // the rules' table is made on first use
    db()->insert(QStringLiteral("plano_contas"), {{"id", "plano-aluguel"},
                                                  {"codigo", "3.1.01"},
                                                  {"nome", "Aluguel"},
                                                  {"ativo", 1},
                                                  {"criado_em", "2026-01-01T00:00:00.000Z"}});
  }
  void TearDown() override {
    // Restored before the base class is torn down, so what that writes is no longer noted here.
    GuardaDeEscrita::aoEscreverForaDeAto(anterior_);
    AuditContext::clear();
    VendaFixture::TearDown();
  }
  // A fresh user per call also keeps the audit rows apart: counting by user id gives the trail of
  // one login only.
  UsuarioModel entrarCom(const QStringList& codigos) {
    return entrarComDireitos(db(), QStringLiteral("r%1").arg(++usuarios_), codigos);
  }
  void desativar(const UsuarioModel& u) { desativarNoutroTerminal(db(), u); }
  // No row at all gives -1, so a missing record is not mistaken for a count or a flag of 0.
  double valor(const QString& sql) { return db()->firstIntValue(sql).value_or(-1); }
  // Tells whether a write left its trail under the user who made it, and not merely some trail.
  qint64 trilha(const QString& usuarioId) {
    return contar(QStringLiteral("SELECT COUNT(*) FROM audit_logs WHERE usuario_id = '%1'").arg(usuarioId));
  }
  // An outgoing entry on conta-caixa dated now; the cases vary only the description and the
  // amount, which is in centavos.
  LivroCaixaModel lancamento(const QString& descricao, qint64 centavos) {
    LivroCaixaModel l;
    l.dataMovimento = QDateTime::currentDateTime();
    l.tipo = QStringLiteral("SAIDA");
    l.descricao = descricao;
    l.valorCentavos = centavos;
    l.localContaId = QStringLiteral("conta-caixa");
    return l;
  }

  GuardaDeEscrita::Ouvinte anterior_ = nullptr;
  int usuarios_ = 0;
  int vez_ = 0;
};

// A provider that answers false keeps its refusal as text: the screen shows it.
void seFalhou(bool ok, const QString& erro) {
  // Turns the false into the same kind of exception the guard throws, so recusaDoGuarda handles
  // both styles of writer. Since a false for some other reason would look like a refusal too, the
  // tests also check the text.
  if (!ok) throw AppException(erro, GuardaDeAcesso::kCodigoRecusa);
}

TEST_F(DireitosDaRetaguardaTest, EachWriterOfTheBackOfficeAsksItsRightOfTheUserAsStoredNow) {
  // The effects here are numbers: counts, balances, flags or the setting's own value. As in any
  // case run several times, the act must try to change that number or leave it readable after a
  // refusal.
  const struct Caso {
    const char* nome;
    QString codigo;
    // Written out by hand and not looked up by the code, so the test also notices when the name
    // shown to the user changes.
    QString nomeDoDireito;
    std::function<void()> age;
    std::function<double()> efeito;
  } casos[] = {
      {"estoque negativo nas configurações", QStringLiteral("COMPANY_MANAGE"), QStringLiteral("Gerenciar Empresa"),
       [this] {
         ConfiguracaoProvider p(std::make_shared<ConfiguracaoRepository>(this->db()));
         // The counter is stored as the value to make each run distinct: the refused run carries
         // 1, the allowed one stores 2, and the deactivated user's run would store 3.
         p.salvarConfiguracao(QStringLiteral("permitir_estoque_negativo"), QString::number(++this->vez_));
       },
       [this] {
         // MAX gives a row even when the setting does not exist, and COALESCE turns its null into
         // 0, so an absent setting reads as 0 and not as -1.
         return this->valor(
             QStringLiteral("SELECT COALESCE(MAX(CAST(valor AS INTEGER)), 0) FROM configuracoes WHERE "
                            "chave = 'permitir_estoque_negativo'"));
       }},
      {"todas as configurações", QStringLiteral("COMPANY_MANAGE"), QStringLiteral("Gerenciar Empresa"),
       [this] {
         ConfiguracaoProvider p(std::make_shared<ConfiguracaoRepository>(this->db()));
         // The counter stands at 3 after the first case, so the three runs carry 14, 15 and 16,
         // and only 15 may be found stored.
         p.salvarTodas({{QStringLiteral("rest_taxa_servico_percentual"), QString::number(10 + ++this->vez_)}});
       },
       [this] {
         return this->valor(
             QStringLiteral("SELECT COALESCE(MAX(CAST(valor AS INTEGER)), 0) FROM configuracoes WHERE "
                            "chave = 'rest_taxa_servico_percentual'"));
       }},
      {"saída no livro caixa", QStringLiteral("FINANCIAL_CREATE"), QStringLiteral("Criar Título Manual"),
       [this] {
         LivroCaixaProvider p(this->db(), this->outbox);
         seFalhou(p.adicionarLancamento(this->lancamento(QStringLiteral("Saída da guarda"), 100000)), p.erro());
       },
       [this] {
         // Read from the account and not from the entry, so a refusal has to leave the balance
         // alone as well, and an allowed entry has to move it.
         return this->valor(QStringLiteral("SELECT saldo_atual_centavos FROM locais_conta WHERE id = 'conta-caixa'"));
       }},
      {"transferência entre contas", QStringLiteral("FINANCIAL_CREATE"), QStringLiteral("Criar Título Manual"),
       [this] {
         LivroCaixaProvider p(this->db(), this->outbox);
         LivroCaixaRepository::Transferencia tr;
         tr.dataMovimento = QDateTime::currentDateTime();
         tr.descricao = QStringLiteral("Transferência da guarda");
         tr.origemId = QStringLiteral("conta-caixa");
         tr.destinoId = QStringLiteral("conta-banco");
         tr.valorCentavos = 5000;
         seFalhou(p.realizarTransferencia(tr), p.erro());
       },
       [this] {
         // Checks the receiving side. No other case touches conta-banco, so a change in its
         // balance can only come from the transfer.
         return this->valor(QStringLiteral("SELECT saldo_atual_centavos FROM locais_conta WHERE id = 'conta-banco'"));
       }},
      {"exclusão no livro caixa", QStringLiteral("FINANCIAL_MANUAL_CANCEL"), QStringLiteral("Cancelar Título Manual"),
       [this] {
         QString id;
         {
           // The entry to delete is planted by the system in each run, since the user of this case
           // may cancel entries but holds no right to create them.
           const EscopoDeOperacao antes = EscopoDeOperacao::sistema(QStringLiteral("preparo do teste"));
           id = LivroCaixaRepository(this->db(), this->outbox)
                    .insert(this->lancamento(QStringLiteral("A excluir"), 700));
         }
         LivroCaixaProvider p(this->db(), this->outbox);
         seFalhou(p.excluirLancamento(id), p.erro());
       },
       [this] {
         // The excluded entry stays in the table with deletado_em filled. Entries left over from
         // refused runs have no such date and do not disturb the count.
         return this->valor(QStringLiteral("SELECT COUNT(*) FROM livro_caixa WHERE deletado_em IS NOT NULL"));
       }},
      {"despesa recorrente", QStringLiteral("FINANCIAL_CREATE"), QStringLiteral("Criar Título Manual"),
       [this] {
         DespesaRecorrenteModel r;
         r.descricao = QStringLiteral("Aluguel da guarda");
         r.valorCentavos = 250000;
         DespesaRecorrenteService(this->db(), this->outbox, Clock::system()).salvarDespesa(r);
       },
       [this] {
         return this->valor(
             QStringLiteral("SELECT COUNT(*) FROM despesas_recorrentes WHERE descricao = 'Aluguel da "
                            "guarda'"));
       }},
      {"competência das despesas recorrentes", QStringLiteral("FINANCIAL_CREATE"),
       QStringLiteral("Criar Título Manual"),
       [this] {
         DespesaRecorrenteService s(this->db(), this->outbox, Clock::system());
         {
           // Only the rule is planted by the system. The scope closes before the recurrences are
           // processed, so the payables are raised under the logged-in user's rights.
           const EscopoDeOperacao antes = EscopoDeOperacao::sistema(QStringLiteral("preparo do teste"));
           DespesaRecorrenteModel r;
           r.descricao = QStringLiteral("Internet %1").arg(++this->vez_);
           r.valorCentavos = 9900;
           // Due on today's day of the month and started a month ago: run on 15 March, the rule
           // starts on 15 February and falls due on day 15, so there is something to raise.
           r.diaVencimento = QDate::currentDate().day();
           r.dataInicio = QDateTime(QDate::currentDate().addMonths(-1), QTime(0, 0));
           DespesaRecorrenteRepository(this->db()).salvar(r);
         }
         // Goes through the rules stored so far, those planted by refused runs included, so the
         // allowed run may raise more than one payable. The test asks for a change in the count,
         // not for exactly one more.
         s.processarRecorrenciasAutomaticas();
       },
       [this] {
         return this->valor(QStringLiteral("SELECT COUNT(*) FROM contas_pagar WHERE origem_tipo = 'RECORRENCIA'"));
       }},
      {"conta bancária nova", QStringLiteral("FINANCIAL_CREATE"), QStringLiteral("Criar Título Manual"),
       [this] {
         FinanceiroProvider f(this->db(), this->outbox);
         LocalContaModel c;
         // Id and name both follow the counter, so the new account of one run is not taken for a
         // change to the account of another.
         c.id = QStringLiteral("conta-nova-%1").arg(++this->vez_);
         c.nome = QStringLiteral("Banco da guarda %1").arg(this->vez_);
         c.tipo = QStringLiteral("CONTA_CORRENTE");
         c.saldoInicialCentavos = 1000000;
         c.saldoAtualCentavos = 1000000;
         c.criadoEm = QDateTime::currentDateTime();
         seFalhou(f.salvarLocalConta(c), f.erro());
       },
       [this] {
         return this->valor(QStringLiteral("SELECT COUNT(*) FROM locais_conta WHERE nome LIKE 'Banco da guarda%'"));
       }},
      {"plano de contas inativado", QStringLiteral("FINANCIAL_EDIT_MANUAL"), QStringLiteral("Editar Título Manual"),
       [this] {
         FinanceiroProvider f(this->db(), this->outbox);
         // After the allowed run the flag is already 0. The deactivated user's call therefore has
         // nothing left to change and must still be refused.
         seFalhou(f.inativarPlanoConta(QStringLiteral("plano-aluguel")), f.erro());
       },
       [this] { return this->valor(QStringLiteral("SELECT ativo FROM plano_contas WHERE id = 'plano-aluguel'")); }},
  };
  for (const Caso& c : casos) {
    // These rights let the user see the money, the sales and the stock but change none of it, so
    // being able to look does not count as being able to write.
    entrarCom({QStringLiteral("FINANCIAL_VIEW"), QStringLiteral("FINANCIAL_BALANCE_VIEW"), QStringLiteral("SALE_VIEW"),
               QStringLiteral("STOCK_VIEW"), QStringLiteral("REPORT_SALES")});
    const double antes = c.efeito();
    const std::optional<QString> recusa = recusaDoGuarda([&] { c.age(); });
    ASSERT_TRUE(recusa) << c.nome;
    EXPECT_TRUE(recusa->contains(c.nomeDoDireito)) << c.nome << ": " << recusa->toStdString();
    EXPECT_EQ(c.efeito(), antes) << c.nome;

    // The single right of the case, with no viewing right beside it, has to be enough for the
    // write.
    const UsuarioModel quem = entrarCom({c.codigo});
    // Taken after the login, so anything the login itself leaves in the trail is not credited to
    // the write.
    const qint64 trilhaAntes = trilha(quem.id);
    c.age();
    const double depois = c.efeito();
    EXPECT_NE(depois, antes) << c.nome;
    // The data and its trail go together: a write that changed the row but left no audit row under
    // this user fails here.
    EXPECT_GT(trilha(quem.id), trilhaAntes) << c.nome << ": sem trilha";

    // deactivated on another terminal while logged in here: the next write is refused
    desativar(quem);
    // The account was switched off in the database only after the login, so this passes only if
    // the writer looks the user up again.
    const std::optional<QString> inativo = recusaDoGuarda([&] { c.age(); });
    ASSERT_TRUE(inativo) << c.nome;
    EXPECT_TRUE(inativo->contains(QStringLiteral("desativada"))) << c.nome << ": " << inativo->toStdString();
    EXPECT_EQ(c.efeito(), depois) << c.nome;
  }
  EXPECT_TRUE(foraDeAto.isEmpty()) << foraDeAto.join(',').toStdString();
}

// The writers that screens call inside an act of their own are refused when called bare by a user:
// a direct call is no way around the screen's question.
TEST_F(DireitosDaRetaguardaTest, AWriterCalledOutsideAnyActIsRefusedToAUser) {
  const struct Caso {
    const char* nome;
    QString codigo;
    QString nomeDoDireito;
    std::function<void()> grava;
    QString conferencia;
  } casos[] = {
      {"tolerâncias de compras", QStringLiteral("COMPANY_MANAGE"), QStringLiteral("Gerenciar Empresa"),
       [this] {
         CompraConfiguracaoRepository repo(this->db(), this->outbox);
         // Starts from the stored settings and changes one tolerance, so saving does not blank the
         // other fields.
         CompraConfiguracaoModel c = repo.getConfiguracao();
         c.toleranciaQtdPct = 100;
         repo.salvarConfiguracao(c);
       },
       QStringLiteral("SELECT COUNT(*) FROM compra_configuracoes WHERE tolerancia_qtd_divergencia_pct = 100")},
      {"regra de despesa recorrente", QStringLiteral("FINANCIAL_CREATE"), QStringLiteral("Criar Título Manual"),
       [this] {
         DespesaRecorrenteModel r;
         r.descricao = QStringLiteral("Regra direta");
         r.valorCentavos = 100;
         DespesaRecorrenteRepository(this->db()).salvar(r);
       },
       QStringLiteral("SELECT COUNT(*) FROM despesas_recorrentes WHERE descricao = 'Regra direta'")},
  };
  for (const Caso& c : casos) {
    entrarCom({QStringLiteral("FINANCIAL_VIEW")});
    foraDeAto.clear();
    // The repository is called with no act open. The user may view financial data, which is not
    // enough, and the refusal must name the right that belongs to the table.
    const std::optional<QString> recusa = recusaDoGuarda([&] { c.grava(); });
    ASSERT_TRUE(recusa) << c.nome;
    EXPECT_TRUE(recusa->contains(c.nomeDoDireito)) << c.nome << ": " << recusa->toStdString();
    EXPECT_EQ(valor(c.conferencia), 0) << c.nome;
    // Shows that the attempt reached the guard as a write outside an act, and was not stopped
    // earlier for some other reason.
    EXPECT_FALSE(foraDeAto.isEmpty()) << c.nome;
    foraDeAto.clear();
    entrarCom({c.codigo});
    {
      // Asks for the right and opens the act that the following write needs; the enclosing block
      // ends it before the checks.
      const auto ato = GuardaDeAcesso::exigir({.codigo = c.codigo, .descricao = QStringLiteral("gravar")}, db());
      c.grava();
    }
    // One and not two: the refused attempt with the same content left no row behind.
    EXPECT_EQ(valor(c.conferencia), 1) << c.nome;
    EXPECT_TRUE(foraDeAto.isEmpty()) << c.nome << ": " << foraDeAto.join(',').toStdString();
  }
}

// The emergency password opens the administrator's login: whoever manages the company may not set
// it, an administrator may, and the trail keeps that it changed, never the value.
TEST_F(DireitosDaRetaguardaTest, OnlyAnAdministratorSetsTheEmergencyPassword) {
  entrarCom({QStringLiteral("COMPANY_MANAGE")});
  // The same provider is used later by the administrator. Its answers must therefore depend on who
  // is logged in at the moment of the write, not on who was when it was built.
  ConfiguracaoProvider p(std::make_shared<ConfiguracaoRepository>(db()));
  const std::optional<QString> recusa =
      recusaDoGuarda([&] { p.salvarConfiguracao(QStringLiteral("senha_emergencia"), QStringLiteral("abre-tudo")); });
  ASSERT_TRUE(recusa);
  EXPECT_TRUE(recusa->contains(QStringLiteral("administrador"))) << recusa->toStdString();
  // Saving in bulk is a second way to the same key, so it has to ask the same question as the
  // single save.
  EXPECT_TRUE(recusaDoGuarda([&] { p.salvarTodas({{QStringLiteral("senha_emergencia"), QStringLiteral("x")}}); }));
  EXPECT_EQ(ConfiguracaoRepository(db()).get(QStringLiteral("senha_emergencia")), QString());

  // Ends the manager's session, so the administrator is prepared with nobody logged in.
  AuditContext::clear();
  // Gets no codes at all: what lets this user through is the administrator flag set below.
  const QString admin = usuarioComDireitos(db(), QStringLiteral("chefe"), {});
  {
    const EscopoDeOperacao preparo = EscopoDeOperacao::sistema(QStringLiteral("preparo do teste"));
    db()->rawUpdate(QStringLiteral("UPDATE usuarios SET is_admin = 1 WHERE id = ?"), {admin});
  }
  // Comes after the flag is stored, so the login already loads the user as an administrator.
  entrarComo(db(), admin);
  p.salvarConfiguracao(QStringLiteral("senha_emergencia"), QStringLiteral("abre-tudo"));
  EXPECT_EQ(ConfiguracaoRepository(db()).get(QStringLiteral("senha_emergencia")), QStringLiteral("abre-tudo"));
  const DbRows trilha = db()->rawQuery(
      QStringLiteral("SELECT * FROM audit_logs WHERE usuario_id = ? AND entidade_id = 'senha_emergencia'"), {admin});
  ASSERT_EQ(trilha.size(), 1);
  // Looks through each column of the audit row, not only those meant for old and new values,
  // because the password could also leak through a description.
  for (const QVariant& v : trilha.first()) EXPECT_FALSE(v.toString().contains(QStringLiteral("abre-tudo")));
  EXPECT_TRUE(foraDeAto.isEmpty()) << foraDeAto.join(',').toStdString();
}

// Assigning profiles or granting exceptions is no way to every right: what is handed out must be held
// by whoever hands it out, and one's own profiles, exceptions and ceilings change only by an
// administrator.
TEST_F(DireitosDaRetaguardaTest, NobodyHandsOutACodeOrACeilingTheyDoNotHold) {
  AuditContext::clear();
  const QString outroId = usuarioComDireitos(db(), QStringLiteral("caixa1"), {QStringLiteral("PDV_VIEW")});
  // Holds the rights to edit users, assign profiles, grant exceptions and edit profiles, so the
  // refusals below concern what is handed out and not the act of handing it out.
  const UsuarioModel rh =
      entrarCom({QStringLiteral("USER_VIEW"), QStringLiteral("USER_EDIT"), QStringLiteral("ROLE_ASSIGN"),
                 QStringLiteral("PERMISSION_OVERRIDE"), QStringLiteral("ROLE_EDIT"), QStringLiteral("PDV_VIEW")});
  UsuarioProvider usuarios(std::make_shared<UsuarioRepository>(db()));
  // Takes the user by value, so rh and outro stay as loaded and each case adds its profile to an
  // unchanged copy. The id is the only field of the profile filled in.
  const auto comPerfil = [&](UsuarioModel u, const QString& perfil) {
    u.roles << CargoModel::fromMap({{QStringLiteral("id"), perfil}});
    return u;
  };
  const auto perfisDe = [&](const QString& id) {
    return contar(QStringLiteral("SELECT COUNT(*) FROM user_roles WHERE user_id = '%1'").arg(id));
  };
  const UsuarioModel outro = *UsuarioRepository(db()).getById(outroId);
  UsuarioModel comExcecao = outro;
  UsuarioPermissaoExcecaoModel excecao;
  excecao.permissionCode = QStringLiteral("FINANCIAL_SETTLEMENT");
  excecao.effect = OverrideEffect::GRANT;
  // Grants FINANCIAL_SETTLEMENT, a code missing from rh's list, directly to the other user and
  // without going through a profile.
  comExcecao.overrides << excecao;
  const struct Caso {
    const char* nome;
    UsuarioModel gravado;
    // Tells the reasons apart: touching one's own profiles or giving the administrator's asks for
    // an administrator, while a profile or an exception beyond one's codes is refused for what the
    // giver lacks.
    QString palavra;  // what the refusal says
  } casos[] = {
      {"o perfil de supervisor em si mesmo", comPerfil(rh, QStringLiteral("role-supervisor")),
       QStringLiteral("administrador")},
      {"o perfil de administrador em outro", comPerfil(outro, QStringLiteral("role-admin")),
       QStringLiteral("administrador")},
      {"o perfil de supervisor em outro", comPerfil(outro, QStringLiteral("role-supervisor")),
       QStringLiteral("não possui")},
      {"uma exceção que não tem", comExcecao, QStringLiteral("FINANCIAL_SETTLEMENT")},
  };
  for (const Caso& c : casos) {
    const qint64 antes = perfisDe(c.gravado.id);
    const std::optional<QString> recusa = recusaDoGuarda([&] { usuarios.salvarUsuario(c.gravado); });
    ASSERT_TRUE(recusa) << c.nome;
    EXPECT_TRUE(recusa->contains(c.palavra)) << c.nome << ": " << recusa->toStdString();
    EXPECT_EQ(perfisDe(c.gravado.id), antes) << c.nome;
  }
  // The profile count in the loop would not show a stored exception, so the exceptions' table is
  // checked by itself.
  EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM user_permission_overrides")), 0);

  // a profile whose codes the assigner holds may be given to another
  CargoModel caixa;
  caixa.nome = QStringLiteral("Só PDV");
  caixa.ativo = true;
  QString idCaixa;
  {
    // Made by the system because rh does not hold ROLE_CREATE; only the assignment is under test.
    const EscopoDeOperacao preparo = EscopoDeOperacao::sistema(QStringLiteral("preparo do teste"));
    idCaixa = CargoRepository(db()).save(caixa, QSet<QString>{QStringLiteral("PDV_VIEW")});
  }
  usuarios.salvarUsuario(comPerfil(outro, idCaixa));
  // The profile that carried the user's first rights plus the one just given. It also shows that
  // saving kept the old one.
  EXPECT_EQ(perfisDe(outroId), 2);

  // ceilings: not on one's own profile, not above one's own on another
  const QString proprio = rh.roles.value(0).id;
  {
    const EscopoDeOperacao preparo = EscopoDeOperacao::sistema(QStringLiteral("preparo do teste"));
    // Puts a 10 percent ceiling on rh's own profile, the measure for the refusals that follow.
    db()->rawUpdate(QStringLiteral("UPDATE roles SET parametros_json = '{\"max_discount_percent\":10}' WHERE id = ?"),
                    {proprio});
    // The update went straight to the table, so ceilings already held in the cache would still be
    // the old ones.
    AutorizacaoService::instance().invalidateCache();
  }
  CargoModel meu = *CargoRepository(db()).getById(proprio);
  meu.parametros.insert(QStringLiteral("max_discount_percent"), 100.0);
  // A precondition of what follows: unless the guard reads 10 as rh's ceiling, the refusals of 100
  // would prove nothing about the comparison.
  ASSERT_EQ(
      GuardaDeAcesso::limiteDoPerfil(*UsuarioRepository(db()).getById(rh.id), QStringLiteral("max_discount_percent")),
      10.0);
  // rh has ROLE_EDIT, so the right itself is there. The refusal comes from the profile being one's
  // own, which only an administrator may change.
  const std::optional<QString> propria = recusaDoGuarda([&] { PerfisAcessoService::salvar(meu); });
  ASSERT_TRUE(propria);
  EXPECT_TRUE(propria->contains(QStringLiteral("administrador"))) << propria->toStdString();
  CargoModel alheio = *CargoRepository(db()).getById(idCaixa);
  alheio.parametros.insert(QStringLiteral("max_discount_percent"), 100.0);
  // Another's profile may be edited, but the 100 asked for is above the 10 the giver has, and the
  // refusal names the ceiling in question.
  const std::optional<QString> acima = recusaDoGuarda([&] { PerfisAcessoService::salvar(alheio); });
  ASSERT_TRUE(acima);
  EXPECT_TRUE(acima->contains(QStringLiteral("max_discount_percent"))) << acima->toStdString();
  // The key is still missing, not stored with a smaller number: a ceiling too high is refused
  // whole and not cut down to the giver's.
  EXPECT_FALSE(CargoRepository(db()).getById(idCaixa)->parametros.contains(QStringLiteral("max_discount_percent")));
  EXPECT_EQ(CargoRepository(db()).getById(proprio)->parametros.value(QStringLiteral("max_discount_percent")).toDouble(),
            10.0);
  // within one's own ceiling it may be given
  alheio.parametros.insert(QStringLiteral("max_discount_percent"), 10.0);
  // The 10 replaces the refused 100 in the same model. It equals the giver's own ceiling and
  // passes, so the limit includes its own value.
  PerfisAcessoService::salvar(alheio);
  EXPECT_EQ(CargoRepository(db()).getById(idCaixa)->parametros.value(QStringLiteral("max_discount_percent")).toDouble(),
            10.0);
  EXPECT_TRUE(foraDeAto.isEmpty()) << foraDeAto.join(',').toStdString();
}

}  // namespace
