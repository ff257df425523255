// The company, its settings, its stores and computers, its people and their profiles through the
// writers their screens call: a user without the right is refused with the right's name and nothing
// is written; with it the row is there; a user deactivated since the login is refused at the next
// write. What the program writes of its own (notices, the read marks, the computer's id, the
// password count) goes for whoever is logged in, and no user's act writes it directly.
#include "venda_fixture.h"

#include <functional>

#include "core/app_exception.h"
#include "core/audit/audit_context.h"
#include "core/database/escopo_de_operacao.h"
#include "core/database/guarda_de_escrita.h"
#include "core/database/migrations/security_catalog.h"
#include "models/cargo_model.h"
#include "models/computador_model.h"
#include "models/filial_model.h"
#include "models/notificacao_model.h"
#include "providers/configuracao_provider.h"
#include "providers/usuario_provider.h"
#include "repositories/cargo_repository.h"
#include "repositories/configuracao_repository.h"
#include "repositories/filial_repository.h"
#include "repositories/notificacao_repository.h"
#include "repositories/usuario_repository.h"
#include "services/auth/autorizacao_service.h"
#include "services/auth/guarda_de_acesso.h"
#include "services/auth/login_tentativas.h"
#include "services/notificacoes/notificacao_service.h"
#include "services/pdv/tela_descanso_service.h"
#include "services/sync_service/dispositivo_local.h"
#include "services/terminal/terminal_configuracao_service.h"
#include "services/usuarios/perfis_acesso_service.h"
#include "support/direitos_do_teste.h"

namespace {

// The listener has no object of its own, so the tables it is told about collect here, where the
// tests can read them. The list outlives a test, which is why SetUp clears it.
QStringList foraDeAtoDaEmpresa;
void anotarDaEmpresa(const QString& tabela, const QString&) { foraDeAtoDaEmpresa << tabela; }

// Refusals show the right's display name while the cases hold its code. A code that is not in the
// catalog comes back unchanged, so the check then looks for the code itself in the text.
QString nomeDoDireitoDaEmpresa(const QString& codigo) {
  for (const SecurityCatalog::Permission& p : SecurityCatalog::permissions())
    if (QString::fromLatin1(p.code) == codigo) return QString::fromUtf8(p.nome);
  return codigo;
}

// Leaves one user, one profile, one campaign and one computer in place for the cases to change,
// and listens for writes made outside an act while each test runs.
class DireitosDaEmpresaTest : public VendaFixture {
 protected:
  void SetUp() override {
    VendaFixture::SetUp();
    // The service is a singleton: a database set on it by an earlier test would otherwise still be
    // there.
    AutorizacaoService::instance().setDatabase(nullptr);
    foraDeAtoDaEmpresa.clear();
    // Installing a listener hands back the one it replaces, kept so that TearDown can restore it.
    anterior_ = GuardaDeEscrita::aoEscreverForaDeAto(&anotarDaEmpresa);
    // Lives to the end of SetUp, so the writes below count as the system's own work and need no
    // logged-in user with rights.
    const EscopoDeOperacao preparo = EscopoDeOperacao::sistema(QStringLiteral("preparo do teste"));
    alvo_ = usuarioComDireitos(db(), QStringLiteral("alvo"), {QStringLiteral("PDV_VIEW")});
    CargoModel c;
    c.id = QStringLiteral("perfil-alvo");
    c.nome = QStringLiteral("Perfil alvo");
    c.ativo = true;
    CargoRepository(db()).save(c, QSet<QString>{QStringLiteral("PDV_VIEW")});
    TelaDescansoService::instance().listarCampanhas(*db(), QStringLiteral("empresa-principal"), {}, std::nullopt);
    CampanhaPropagandaModel p = campanha(QStringLiteral("campanha-alvo"));
    db()->insert(QStringLiteral("campanhas_propaganda"), p.toMap());
    ComputadorModel t(QStringLiteral("empresa-principal"), QStringLiteral("filial-matriz"),
                      QStringLiteral("Caixa alvo"));
    t.id = QStringLiteral("terminal-alvo");
    t.tipo = QStringLiteral("PDV");
    t.ativo = true;
    t.criadoEm = QDateTime::currentDateTime();
    t.atualizadoEm = t.criadoEm;
    FilialRepository(db()).adicionarComputador(t);
  }
  void TearDown() override {
    // Without this, tests that run later would go on reporting into this file's list.
    GuardaDeEscrita::aoEscreverForaDeAto(anterior_);
    AuditContext::clear();
    VendaFixture::TearDown();
  }
  // Each login is a new user (e1, e2 and so on), so rights given for one case do not reach the
  // next, and a user deactivated in one case is not the one who logs in for another.
  UsuarioModel entrarCom(const QStringList& codigos) {
    return entrarComDireitos(db(), QStringLiteral("e%1").arg(++usuarios_), codigos);
  }
  void desativar(const UsuarioModel& u) { desativarNoutroTerminal(db(), u); }
  // the first column of the first row, as text; empty when there is none
  QString texto(const QString& sql) {
    // Queries passed here select a single column, so the row's first entry is the wanted value
    // whatever order the row keeps its columns in.
    const DbRows r = db()->rawQuery(sql);
    return r.isEmpty() || r.first().isEmpty() ? QString() : r.first().cbegin().value().toString();
  }
  // The campaign runs from now for seven days. The same model serves the raw insert, through
  // toMap(), and the service's own save.
  static CampanhaPropagandaModel campanha(const QString& id) {
    CampanhaPropagandaModel p;
    p.id = id;
    p.empresaId = QStringLiteral("empresa-principal");
    p.nomeCampanha = QStringLiteral("Campanha ") + id;
    p.imagemUrl = QStringLiteral("https://127.0.0.1/imagem.png");
    p.dataInicio = QDateTime::currentDateTime();
    p.dataTermino = p.dataInicio.addDays(7);
    p.criadoEm = p.dataInicio;
    p.atualizadoEm = p.dataInicio;
    return p;
  }
  // Read again from the database at each call, so a case builds on what was last stored and not on
  // a copy from before a refusal. The target must exist, since the result is dereferenced
  // unchecked.
  UsuarioModel alvo() { return *UsuarioRepository(db()).getById(alvo_); }
  CargoModel perfilAlvo() { return *CargoRepository(db()).getById(QStringLiteral("perfil-alvo")); }

  GuardaDeEscrita::Ouvinte anterior_ = nullptr;
  QString alvo_;
  int usuarios_ = 0;
  // Raised by the acts to make names, ids and values differ from one run to the next; a repeated
  // value could hide whether a write happened.
  int vez_ = 0;
};

TEST_F(DireitosDaEmpresaTest, EachWriterOfTheCompanyAndItsPeopleAsksItsRightOfTheUserAsStoredNow) {
  // An act runs three times per case: without the right, with it, and after the user is
  // deactivated. It must therefore be repeatable and try to change something on each run, or an
  // unchanged effect would prove nothing.
  const struct Caso {
    const char* nome;
    QStringList codigos;  // what the user who may holds
    QString exigido;      // the right the refusal names
    std::function<void()> age;
    // Reads the outcome straight from the tables, past the writers under test, so it can be
    // compared before and after a run.
    std::function<QString()> efeito;
  } casos[] = {
      {"cadastro de usuário",
       {QStringLiteral("USER_CREATE")},
       QStringLiteral("USER_CREATE"),
       [this] {
         UsuarioModel u({}, QStringLiteral("Novo %1").arg(++vez_), QStringLiteral("novo%1").arg(vez_), {},
                        QStringLiteral("Operador"), false);
         u.empresaId = QStringLiteral("empresa-principal");
         UsuarioProvider(std::make_shared<UsuarioRepository>(db())).salvarUsuario(u, QStringLiteral("senha-nova-1"));
       },
       [this] { return texto(QStringLiteral("SELECT COUNT(*) FROM usuarios WHERE login LIKE 'novo%'")); }},
      {"alteração de usuário",
       {QStringLiteral("USER_EDIT")},
       QStringLiteral("USER_EDIT"),
       [this] {
         UsuarioModel u = alvo();
         u.nome = QStringLiteral("Alvo %1").arg(++vez_);
         UsuarioProvider(std::make_shared<UsuarioRepository>(db())).salvarUsuario(u);
       },
       [this] { return texto(QStringLiteral("SELECT nome FROM usuarios WHERE id = '%1'").arg(alvo_)); }},
      {"usuário desativado",
       {QStringLiteral("USER_EDIT"), QStringLiteral("USER_DISABLE")},
       QStringLiteral("USER_DISABLE"),
       [this] {
         // USER_EDIT alone is held in the refused run, so the refusal has to come from the change
         // of the active flag and not from editing the user.
         UsuarioModel u = alvo();
         // Flipped instead of set, so that the run after the allowed one would again change the
         // row if it were let through.
         u.ativo = !u.ativo;
         UsuarioProvider(std::make_shared<UsuarioRepository>(db())).salvarUsuario(u);
       },
       [this] { return texto(QStringLiteral("SELECT ativo FROM usuarios WHERE id = '%1'").arg(alvo_)); }},
      {"perfil atribuído",
       {QStringLiteral("USER_EDIT"), QStringLiteral("ROLE_ASSIGN"), QStringLiteral("PDV_VIEW")},
       QStringLiteral("ROLE_ASSIGN"),
       [this] {
         // The user also holds PDV_VIEW because that is the code the target profile carries, and a
         // profile can be handed out only by someone who holds its codes.
         UsuarioModel u = alvo();
         // Adds the profile when the user lacks it and removes it when present: the count goes
         // from 0 to 1 in the allowed run, and the last run would bring it back to 0 if it were
         // not refused.
         const bool tem = std::any_of(u.roles.cbegin(), u.roles.cend(),
                                      [](const CargoModel& c) { return c.id == QLatin1String("perfil-alvo"); });
         if (tem)
           u.roles.removeIf([](const CargoModel& c) { return c.id == QLatin1String("perfil-alvo"); });
         else
           u.roles << CargoModel::fromMap({{QStringLiteral("id"), QStringLiteral("perfil-alvo")}});
         UsuarioProvider(std::make_shared<UsuarioRepository>(db())).salvarUsuario(u);
       },
       [this] {
         return texto(QStringLiteral("SELECT COUNT(*) FROM user_roles WHERE user_id = '%1' AND role_id = "
                                     "'perfil-alvo'")
                          .arg(alvo_));
       }},
      {"perfil de acesso novo",
       {QStringLiteral("ROLE_CREATE"), QStringLiteral("PDV_VIEW")},
       QStringLiteral("ROLE_CREATE"),
       [this] {
         CargoModel c;
         c.nome = QStringLiteral("Perfil novo %1").arg(++vez_);
         c.ativo = true;
         // The profile is saved together with its codes; the one code it gets is also held by the
         // user, so only ROLE_CREATE is in question.
         PerfisAcessoService::salvar(c, QSet<QString>{QStringLiteral("PDV_VIEW")});
       },
       [this] { return texto(QStringLiteral("SELECT COUNT(*) FROM roles WHERE nome LIKE 'Perfil novo%'")); }},
      {"códigos de um perfil",
       {QStringLiteral("ROLE_EDIT"), QStringLiteral("PDV_VIEW"), QStringLiteral("SALE_VIEW")},
       QStringLiteral("ROLE_EDIT"),
       [this] {
         const CargoModel c = perfilAlvo();
         // Switches between one code and two. The profile starts with PDV_VIEW alone, so the
         // allowed run takes the count from 1 to 2 and the run after it would take it back to 1.
         const QSet<QString> codigos = c.permissionCodes.contains(QStringLiteral("SALE_VIEW"))
                                           ? QSet<QString>{QStringLiteral("PDV_VIEW")}
                                           : QSet<QString>{QStringLiteral("PDV_VIEW"), QStringLiteral("SALE_VIEW")};
         PerfisAcessoService::salvar(c, codigos);
       },
       [this] { return texto(QStringLiteral("SELECT COUNT(*) FROM role_permissions WHERE role_id = 'perfil-alvo'")); }},
      {"configuração da empresa",
       {QStringLiteral("COMPANY_MANAGE")},
       QStringLiteral("COMPANY_MANAGE"),
       [this] {
         // The counter serves as the setting's value, so the stored text differs after the allowed
         // run.
         ConfiguracaoProvider(std::make_shared<ConfiguracaoRepository>(db()))
             .salvarConfiguracao(QStringLiteral("vias_impressao"), QString::number(++vez_));
       },
       [this] { return texto(QStringLiteral("SELECT valor FROM configuracoes WHERE chave = 'vias_impressao'")); }},
      {"propaganda nova",
       {QStringLiteral("COMPANY_MANAGE")},
       QStringLiteral("COMPANY_MANAGE"),
       [this] {
         TelaDescansoService::instance().salvarCampanha(*db(), campanha(QStringLiteral("nova-%1").arg(++vez_)));
       },
       [this] { return texto(QStringLiteral("SELECT COUNT(*) FROM campanhas_propaganda")); }},
      {"propaganda ligada e desligada",
       {QStringLiteral("COMPANY_MANAGE")},
       QStringLiteral("COMPANY_MANAGE"),
       [this] {
         // The flag is read as stored and the opposite is asked for, so the call is never a
         // request for the state the campaign already has.
         const bool ativa = texto(QStringLiteral("SELECT ativo FROM campanhas_propaganda WHERE id = "
                                                 "'campanha-alvo'")) == QLatin1String("1");
         TelaDescansoService::instance().alternarAtivo(*db(), QStringLiteral("campanha-alvo"), !ativa);
       },
       [this] { return texto(QStringLiteral("SELECT ativo FROM campanhas_propaganda WHERE id = 'campanha-alvo'")); }},
      {"propaganda excluída",
       {QStringLiteral("COMPANY_MANAGE")},
       QStringLiteral("COMPANY_MANAGE"),
       [this] {
         // Each run needs a campaign of its own, because one that was already deleted would add
         // nothing to the count.
         const QString id = QStringLiteral("excluir-%1").arg(++vez_);
         {
           // The block ends before the deletion, so only the insert is the system's work and the
           // deletion is judged by the logged-in user's rights.
           const EscopoDeOperacao preparo = EscopoDeOperacao::sistema(QStringLiteral("preparo do teste"));
           db()->insert(QStringLiteral("campanhas_propaganda"), campanha(id).toMap());
         }
         TelaDescansoService::instance().excluirCampanha(*db(), id);
       },
       [this] {
         // Deletion keeps the row and fills deletado_em. Campaigns planted by refused runs stay
         // without that date and are not counted, so the effect holds still for them.
         return texto(QStringLiteral("SELECT COUNT(*) FROM campanhas_propaganda WHERE deletado_em IS NOT NULL"));
       }},
      {"terminal configurado",
       {QStringLiteral("COMPANY_MANAGE")},
       QStringLiteral("COMPANY_MANAGE"),
       [this] {
         // Starts from the computer as stored and changes only its name, which is what the effect
         // reads.
         TerminalConfiguracaoService::Salvamento s{
             *FilialRepository(db()).obterComputadorPorId(QStringLiteral("terminal-alvo")), std::nullopt, std::nullopt};
         s.registro.nome = QStringLiteral("Caixa %1").arg(++vez_);
         TerminalConfiguracaoService(db()).salvar(s);
       },
       [this] { return texto(QStringLiteral("SELECT nome FROM loja_computadores WHERE id = 'terminal-alvo'")); }},
  };
  for (const Caso& c : casos) {
    // everything the act needs but the right it asks
    QStringList semEle = c.codigos + QStringList{QStringLiteral("PDV_VIEW"), QStringLiteral("USER_VIEW"),
                                                 QStringLiteral("ROLE_VIEW"), QStringLiteral("REPORT_SALES")};
    // For "perfil atribuído" this leaves USER_EDIT, PDV_VIEW, USER_VIEW, ROLE_VIEW and
    // REPORT_SALES: ROLE_ASSIGN is gone and the second PDV_VIEW is dropped on the next line. A
    // refusal can then be put down to the one missing right.
    semEle.removeAll(c.exigido);
    semEle.removeDuplicates();
    entrarCom(semEle);
    const QString antes = c.efeito();
    // Gives the refusal's text, or nothing when the act went through. The ASSERT after it stops
    // the test before an empty result is dereferenced.
    const std::optional<QString> recusa = recusaDoGuarda([&] { c.age(); });
    ASSERT_TRUE(recusa) << c.nome;
    EXPECT_TRUE(recusa->contains(nomeDoDireitoDaEmpresa(c.exigido))) << c.nome << ": " << recusa->toStdString();
    EXPECT_EQ(c.efeito(), antes) << c.nome;

    // Only the case's own codes this time, without the viewing rights added above, which shows
    // that those codes are enough by themselves.
    const UsuarioModel quem = entrarCom(c.codigos);
    c.age();
    // Becomes the reference for the last check: the deactivated user's run must leave the allowed
    // write standing and add nothing to it.
    const QString depois = c.efeito();
    EXPECT_NE(depois, antes) << c.nome;

    // deactivated on another terminal while logged in here: the next write is refused
    desativar(quem);
    // The user still holds the right, so the refusal must speak of the deactivated account. A
    // check made against the rights loaded at login would let this write pass.
    const std::optional<QString> inativo = recusaDoGuarda([&] { c.age(); });
    ASSERT_TRUE(inativo) << c.nome;
    EXPECT_TRUE(inativo->contains(QStringLiteral("desativada"))) << c.nome << ": " << inativo->toStdString();
    EXPECT_EQ(c.efeito(), depois) << c.nome;
  }
  // Covers the refused runs too: each writer asked for its right before it reached a table, so the
  // listener was told of no write outside an act.
  EXPECT_TRUE(foraDeAtoDaEmpresa.isEmpty()) << foraDeAtoDaEmpresa.join(',').toStdString();
}

// The stores and their computers are written by the dialogs inside their own act: the repository
// called bare by a user is refused, and in the act of the store register it writes.
TEST_F(DireitosDaEmpresaTest, AStoreOrAComputerWrittenOutsideItsActIsRefusedToAUser) {
  const struct Caso {
    const char* nome;
    std::function<void(int)> grava;
    // Counts by a name pattern that only these rows use, so it reads 0 after the refusal and
    // exactly 1 after the allowed write.
    QString conferencia;
  } casos[] = {
      {"loja nova",
       [this](int n) {
         FilialModel f;
         f.id = QStringLiteral("loja-%1").arg(n);
         f.empresaId = QStringLiteral("empresa-principal");
         f.nome = QStringLiteral("Loja da guarda %1").arg(n);
         f.ativo = true;
         f.criadoEm = QDateTime::currentDateTime();
         f.atualizadoEm = f.criadoEm;
         FilialRepository(db()).insert(f);
       },
       QStringLiteral("SELECT COUNT(*) FROM filiais WHERE nome LIKE 'Loja da guarda%'")},
      {"computador novo",
       [this](int n) {
         ComputadorModel t(QStringLiteral("empresa-principal"), QStringLiteral("filial-matriz"),
                           QStringLiteral("Computador da guarda %1").arg(n));
         t.id = QStringLiteral("computador-%1").arg(n);
         t.tipo = QStringLiteral("ESCRITORIO");
         t.ativo = true;
         t.criadoEm = QDateTime::currentDateTime();
         t.atualizadoEm = t.criadoEm;
         FilialRepository(db()).adicionarComputador(t);
       },
       QStringLiteral("SELECT COUNT(*) FROM loja_computadores WHERE nome LIKE 'Computador da guarda%'")},
  };
  for (const Caso& c : casos) {
    entrarCom({QStringLiteral("PDV_VIEW")});
    foraDeAtoDaEmpresa.clear();
    // The refused and the allowed write take different numbers, so their ids and names cannot
    // collide.
    const std::optional<QString> recusa = recusaDoGuarda([&] { c.grava(++vez_); });
    ASSERT_TRUE(recusa) << c.nome;
    // Nobody asked for a right here, yet the refusal names BRANCH_MANAGE: the guard finds the
    // right from the table being written.
    EXPECT_TRUE(recusa->contains(nomeDoDireitoDaEmpresa(QStringLiteral("BRANCH_MANAGE"))))
        << c.nome << ": " << recusa->toStdString();
    EXPECT_EQ(texto(c.conferencia), QStringLiteral("0")) << c.nome;
    // Unlike the writers in the test above, the bare repository gets as far as the guard, so the
    // listener is told of the table even though the write is refused.
    EXPECT_FALSE(foraDeAtoDaEmpresa.isEmpty()) << c.nome;
    foraDeAtoDaEmpresa.clear();
    entrarCom({QStringLiteral("BRANCH_MANAGE")});
    {
      // The act lasts as long as this variable. Left as an unnamed temporary it would end before
      // grava runs, and the write would again be outside an act.
      const auto ato = GuardaDeAcesso::exigir(
          {.codigo = QStringLiteral("BRANCH_MANAGE"), .descricao = QStringLiteral("cadastrar lojas e terminais")},
          db());
      c.grava(++vez_);
    }
    EXPECT_EQ(texto(c.conferencia), QStringLiteral("1")) << c.nome;
    EXPECT_TRUE(foraDeAtoDaEmpresa.isEmpty()) << c.nome << ": " << foraDeAtoDaEmpresa.join(',').toStdString();
  }
}

// What the program writes of its own goes whoever is logged in, a cashier with no right of the
// back office included; the same tables are refused to any user's act that writes them directly.
TEST_F(DireitosDaEmpresaTest, TheProgramsOwnRecordsGoForAnyUserAndNoUsersActWritesThem) {
  const UsuarioModel caixa = entrarCom({QStringLiteral("PDV_VIEW")});
  NotificacaoModel n;
  n.empresaId = QStringLiteral("empresa-principal");
  n.tipo = QStringLiteral("alerta");
  n.titulo = QStringLiteral("Aviso da guarda");
  n.mensagem = QStringLiteral("Conferir");
  n.criadoEm = QDateTime::currentDateTime();
  n.atualizadoEm = n.criadoEm;
  QString id;
  {
    // Closed before the calls under test, so those run as the cashier and not under the system's
    // scope.
    const EscopoDeOperacao preparo = EscopoDeOperacao::sistema(QStringLiteral("preparo do teste"));
    id = NotificacaoRepository(db()).inserirOuAtualizar(n);
    // the computer's id is written again below; the password count's table is made on first use
    db()->rawUpdate(QStringLiteral("DELETE FROM configuracoes WHERE chave = 'saas_device_id'"));
    LoginTentativas(db(), 5, 300).liberar(QStringLiteral("ninguém"));
  }
  NotificacaoService(db()).escanearEGerarNotificacoesReais(QStringLiteral("empresa-principal"),
                                                           QStringLiteral("filial-matriz"), std::nullopt);
  // The read mark is kept per user in notificacao_destinatarios, so the notice itself is not
  // changed by the cashier reading it.
  NotificacaoRepository(db()).marcarComoLida(QStringLiteral("empresa-principal"), id, caixa.id);
  EXPECT_EQ(texto(QStringLiteral("SELECT lida FROM notificacao_destinatarios WHERE notificacao_id = '%1' AND "
                                 "usuario_id = '%2'")
                      .arg(id, caixa.id)),
            QStringLiteral("1"));
  // The stored id was deleted above, so the call has to create one; comparing it with the setting
  // shows it was saved and not merely returned.
  const QString dispositivo = DispositivoLocal::obterOuCriar(db());
  EXPECT_EQ(ConfiguracaoRepository(db()).get(QStringLiteral("saas_device_id")), dispositivo);
  // No act was opened for these writes, and still none is reported as being outside one.
  EXPECT_TRUE(foraDeAtoDaEmpresa.isEmpty()) << foraDeAtoDaEmpresa.join(',').toStdString();

  entrarCom({QStringLiteral("COMPANY_MANAGE"), QStringLiteral("USER_EDIT")});
  // The act stays open through the loop, so the refusals cannot be blamed on writing without an
  // act or without a back office right.
  const auto ato = GuardaDeAcesso::exigirGestaoDaEmpresa(QStringLiteral("gravar"), db());
  for (const char* sql : {"UPDATE notificacoes SET titulo = 'mudado'", "DELETE FROM notificacao_destinatarios",
                          "DELETE FROM login_tentativas", "DELETE FROM sistema_versoes_historico"}) {
    // Raw SQL goes past the repositories, so it is the guard on the database itself that answers.
    const std::optional<QString> recusa = recusaDoGuarda([&] { db()->rawUpdate(QString::fromLatin1(sql)); });
    ASSERT_TRUE(recusa) << sql;
    // The text points to the system itself instead of naming a right, since no right opens these
    // tables to a user.
    EXPECT_TRUE(recusa->contains(QStringLiteral("próprio sistema"))) << sql << ": " << recusa->toStdString();
  }
  // The refused UPDATE has no WHERE clause, so had it gone through, this notice would carry the
  // changed title.
  EXPECT_EQ(texto(QStringLiteral("SELECT titulo FROM notificacoes WHERE id = '%1'").arg(id)),
            QStringLiteral("Aviso da guarda"));
}

}  // namespace
