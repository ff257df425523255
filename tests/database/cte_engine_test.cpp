// The freight bill's tables on every engine: a CT-e with its children saved and saved again in
// one transaction with its outbox entries, listed with its search, and its event registered.
#include <gtest/gtest.h>

#include <QSettings>
#include <QTemporaryDir>

#include <algorithm>

#include "banco_do_programa.h"
#include "core/app_exception.h"
#include "core/utils/uuid_util.h"
#include "doubles/outbox_teste.h"
#include "repositories/cte_repository.h"
#include "scratch_databases.h"
#include "support/preparo_do_teste.h"
#include "support/test_env.h"

namespace cte_motores_teste {

struct MotorCte {
  std::string nome;
  DatabaseType tipo;
};
void PrintTo(const MotorCte& m, std::ostream* os) { *os << m.nome; }

class CteEngineTest : public ::testing::TestWithParam<MotorCte> {
 protected:
  // the repositories' own SQL is the subject: the test holds its operation for its life
  const EscopoDeOperacao preparo_ = preparoDoTeste();
  GuardaDoTeste guarda_;
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir_.filePath("prefs"));
    if (GetParam().tipo != DatabaseType::sqlite) BALCORA_REQUIRE_SERVER(ScratchDatabases::requiredEnv(GetParam().tipo));
    db_ = bancoDoPrograma(GetParam().tipo, dir_.filePath("pdv.db"));
    // the servers' database is shared by the tests of this process: each test has its own company
    empresa_ = QStringLiteral("emp-") + UuidUtil::v4().left(8);
    // the writes under test start here: each goes out with its row
    guarda_.armar(db_);
  }
  void TearDown() override {
    guarda_.verificar();
    if (db_ && GetParam().tipo != DatabaseType::sqlite) db_->close();
    db_.reset();
    if (GetParam().tipo == DatabaseType::sqlite) DatabaseHelper::instance().close();
  }
  qint64 numero(const QString& sql, const QVariantList& args = {}) {
    return db_->firstIntValue(sql, args).value_or(-1);
  }

  QTemporaryDir dir_;
  std::shared_ptr<Database> db_;
  QString empresa_;
  OutboxDeTeste fila_;
};

TEST_P(CteEngineTest, SalvaListaEResalvaComFilhosEEvento) {
  const CteRepository repo({db_, &fila_});
  CteModel c;
  c.empresaId = empresa_;
  c.numero = 7;
  c.chaveAcesso = QStringLiteral("35260311222333000181570010000000071000000075");
  c.municipioFimNome = QStringLiteral("CAMPINAS");
  c.remetente.cnpjCpf = QStringLiteral("33444555000190");
  c.remetente.razaoSocial = QStringLiteral("Remetente Ltda");
  c.destinatario.cnpjCpf = QStringLiteral("12345678909");
  c.destinatario.razaoSocial = QStringLiteral("Destinatário");
  CteDocumentoOriginarioModel d;
  d.chaveNfe = QStringLiteral("35260333444555000190550010000012341000012345");
  c.documentos << d;
  CteQuantidadeCargaModel q;
  q.quantidade = 840.5;
  c.quantidades << q;
  CteComponenteValorModel comp;
  comp.nome = QStringLiteral("frete");
  comp.valorCentavos = 35000;
  c.componentes << comp;
  c.status = QStringLiteral("TRANSMITINDO");  // as sent: the answer settles it
  repo.salvar(c);

  QList<CteModel> lidos = repo.listar(QStringLiteral(" campi "));
  lidos.erase(std::remove_if(lidos.begin(), lidos.end(), [this](const CteModel& m) { return m.empresaId != empresa_; }),
              lidos.end());
  ASSERT_EQ(lidos.size(), 1);
  EXPECT_EQ(lidos.first().remetente.razaoSocial, QStringLiteral("REMETENTE LTDA"));
  EXPECT_DOUBLE_EQ(lidos.first().pesoBrutoKg(), 840.5);
  EXPECT_EQ(lidos.first().componentes.first().nome, QStringLiteral("FRETE"));

  CteModel autorizado = lidos.first().copyWith(QStringLiteral("AUTORIZADO"), {.protocolo = QStringLiteral("135")});
  autorizado.quantidades.clear();
  repo.salvar(autorizado);
  EXPECT_EQ(numero(QStringLiteral("SELECT COUNT(*) FROM cte_carga_quantidades WHERE cte_id = ?"), {c.id}), 0);
  EXPECT_EQ(numero(QStringLiteral("SELECT COUNT(*) FROM cte WHERE id = ? AND status = 'AUTORIZADO'"), {c.id}), 1);
  // the copy read before the authorisation never takes it back, nor its children
  EXPECT_THROW(repo.salvar(lidos.first()), AppException);
  EXPECT_EQ(numero(QStringLiteral("SELECT COUNT(*) FROM cte WHERE id = ? AND status = 'AUTORIZADO'"), {c.id}), 1);
  EXPECT_EQ(numero(QStringLiteral("SELECT COUNT(*) FROM cte_carga_quantidades WHERE cte_id = ?"), {c.id}), 0);
  CteEventoModel e;
  e.cteId = c.id;
  e.tipoEvento = QStringLiteral("110111");
  e.descricaoEvento = QStringLiteral("Cancelamento");
  repo.registrarEvento(e);
  EXPECT_EQ(repo.listarEventos(c.id).size(), 1);
  // the same number of the company's series is refused and changes nothing
  CteModel repetido = c;
  repetido.id = UuidUtil::v7();
  EXPECT_ANY_THROW(repo.salvar(repetido));
  EXPECT_EQ(numero(QStringLiteral("SELECT COUNT(*) FROM cte WHERE empresa_id = ?"), {empresa_}), 1);
}

INSTANTIATE_TEST_SUITE_P(Motores, CteEngineTest,
                         ::testing::Values(MotorCte{"sqlite", DatabaseType::sqlite},
                                           MotorCte{"postgresql", DatabaseType::postgresql},
                                           MotorCte{"mariadb", DatabaseType::mysql}),
                         [](const auto& info) { return info.param.nome; });

}  // namespace cte_motores_teste
