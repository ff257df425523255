/*
 * Checks how a profile's limits travel between the stored parameter map and the texts of the form,
 * how catalogue permissions are grouped by module, and what saving a profile writes.
 * limitesDoPerfil turns a map into six Brazilian-formatted texts and parametrosDosLimites goes the
 * other way. The repository tests use that second call to give a CargoModel its parameters, then
 * save it with a set of permission codes and read the rows and the audit trail back from the
 * database.
 */
#include <gtest/gtest.h>

#include <QJsonDocument>

#include "auth_test_fixture.h"
#include "core/app_exception.h"
#include "models/cargo_model.h"
#include "repositories/cargo_repository.h"
#include "services/auth/perfil_acesso_form.h"
#include "support/preparo_do_teste.h"

using PerfilAcessoForm::Limites;

namespace {

CargoModel perfilCom(const QVariantMap& params) {
  CargoModel c;
  c.id = "role-x";
  c.nome = "X";
  c.parametros = params;
  return c;
}

}  // namespace

TEST(PerfilAcessoForm, LimitTextsFromStoredParameters) {
  // One key can stand in for another. In the second case max_discount_percent 8 fills both
  // discounts, while in the third the more specific 3.0 and 7 win over it. The text "doze" under
  // max_price_reduction_percent changes nothing, 45.678 is shown as "45,68", and max_refund_cents
  // 12300 gives "123,00" when no refund amount is stored.
  const struct {
    QVariantMap params;
    Limites esperado;
  } casos[] = {
      {{}, {"5,00", "5,00", "500,00", "1.000,00", "1.000.000,00", "30"}},
      {{{"max_discount_percent", 8}}, {"8,00", "8,00", "500,00", "1.000,00", "1.000.000,00", "30"}},
      {{{"max_item_discount_percent", 3.0},
        {"max_sale_discount_percent", 7},
        {"max_discount_percent", 8},
        {"max_price_reduction_percent", "doze"},
        {"max_withdrawal_amount", 2500},
        {"max_refund_amount", 45.678},
        {"max_credit_days", 12.5}},
       {"3,00", "7,00", "2.500,00", "1.000,00", "45,68", "12,5"}},
      {{{"max_refund_cents", 12300}, {"max_credit_days", 45}}, {"5,00", "5,00", "500,00", "1.000,00", "123,00", "45"}},
  };
  for (const auto& c : casos) {
    const Limites l = PerfilAcessoForm::limitesDoPerfil(perfilCom(c.params));
    // Both lists must name the fields in the same order; comparing them whole prints all six texts
    // when one differs.
    const QStringList obtido{l.descontoItem,   l.descontoVenda, l.tetoSangria,
                             l.tetoSuprimento, l.tetoEstorno,   l.prazoFiado};
    const QStringList esperado{c.esperado.descontoItem,   c.esperado.descontoVenda, c.esperado.tetoSangria,
                               c.esperado.tetoSuprimento, c.esperado.tetoEstorno,   c.esperado.prazoFiado};
    EXPECT_EQ(obtido, esperado);
  }
  const Limites novo = PerfilAcessoForm::limitesDoPerfil(std::nullopt);
  EXPECT_EQ(QStringList({novo.descontoItem, novo.tetoEstorno, novo.tetoSuprimento}),
            QStringList({"5,00", "500,00", "1.000,00"}));
}

TEST(PerfilAcessoForm, StoredParametersFromTheFieldsAsBraziliansWriteThem) {
  Limites l;
  l.descontoItem = "3";
  l.descontoVenda = " 7,5 ";
  // Three decimals show two treatments of one text: the amount keeps 45.678, while the cents drop
  // the excess and become 4567, not 4568.
  l.tetoEstorno = "45,678";
  l.prazoFiado = "15";
  l.tetoSangria = "1.500,00";
  l.tetoSuprimento = "";  // blank: the default
  QVariantMap p = PerfilAcessoForm::parametrosDosLimites(l);
  EXPECT_EQ(p.size(), 8);
  EXPECT_FALSE(p.contains("max_price_reduction_percent"));  // no price is reduced at the counter
  EXPECT_DOUBLE_EQ(p["max_item_discount_percent"].toDouble(), 3);
  // The general discount key takes the sale discount's 7.5, not the item's 3; the spaces around
  // the text are ignored.
  EXPECT_DOUBLE_EQ(p["max_discount_percent"].toDouble(), 7.5);
  EXPECT_DOUBLE_EQ(p["max_refund_amount"].toDouble(), 45.678);
  EXPECT_EQ(p["max_refund_cents"].toLongLong(), 4567);
  EXPECT_EQ(p["max_credit_days"].toLongLong(), 15);
  EXPECT_DOUBLE_EQ(p["max_withdrawal_amount"].toDouble(), 1500);
  EXPECT_DOUBLE_EQ(p["max_supply_amount"].toDouble(), 1000);

  // Together with the 45,678 case this rules out both simple conversions: plain truncation of the
  // product would give 4566 here, and plain rounding would give 4568 there.
  l.tetoEstorno = "45,67";  // 45.67 * 100 is 4566.999... in binary
  EXPECT_EQ(PerfilAcessoForm::parametrosDosLimites(l)["max_refund_cents"].toLongLong(), 4567);

  // text that is not such a number is refused by the field's name, never stored as a default
  const std::pair<QString Limites::*, const char*> ruins[] = {
      {&Limites::descontoVenda, "nan"},        {&Limites::descontoItem, "5.5"}, {&Limites::tetoSangria, "1,500.00"},
      {&Limites::tetoSuprimento, "mil reais"}, {&Limites::prazoFiado, "15,5"},  {&Limites::tetoEstorno, "1.50"}};
  for (const auto& [campo, texto] : ruins) {
    SCOPED_TRACE(texto);
    // A fresh Limites holds default texts that convert without error, as the repository tests
    // show, so the exception can come only from the one field replaced below.
    Limites r;
    r.*campo = QString::fromLatin1(texto);
    EXPECT_THROW(PerfilAcessoForm::parametrosDosLimites(r), AppException);
  }
}

TEST(PerfilAcessoForm, GroupsKeepCatalogueOrderAndSearchNarrowsThem) {
  auto perm = [](const char* code, const char* modulo, const char* nome, const char* desc = "") {
    PermissaoModel p;
    p.code = code;
    p.modulo = modulo;
    p.nome = nome;
    p.descricao = desc;
    return p;
  };
  // PDV appears first and third in the catalogue, yet it must give a single group, placed where
  // the module was first seen.
  const QList<PermissaoModel> cat{perm("PDV_VIEW", "PDV", "Acessar"), perm("SALE_RETURN", "VENDAS", "Devolução"),
                                  perm("PDV_REFUND", "PDV", "Estorno no caixa"),
                                  perm("FIN_X", "FINANCEIRO", "Baixar", "estorno de título")};
  auto mods = [](const QList<PerfilAcessoForm::Grupo>& g) {
    QStringList out;
    for (const auto& x : g) out << x.modulo + ":" + QString::number(x.entradas.size());
    return out;
  };
  EXPECT_EQ(mods(PerfilAcessoForm::agruparPorModulo(cat, "")), QStringList({"PDV:2", "VENDAS:1", "FINANCEIRO:1"}));
  // The search ignores case and reads descriptions as well as names: FIN_X matches only by its
  // description. A group left with no entry disappears.
  EXPECT_EQ(mods(PerfilAcessoForm::agruparPorModulo(cat, "ESTORNO")), QStringList({"PDV:1", "FINANCEIRO:1"}));
  EXPECT_TRUE(PerfilAcessoForm::agruparPorModulo(cat, "devolucao").isEmpty());  // accents are not folded
}

class PerfilAuditTest : public AuthDbTest {
 protected:
  // a test of the repository itself: its writes are the subject, as the program's own work
  const EscopoDeOperacao preparo_ = preparoDoTeste();
};

// A profile save writes its rows and the trace of what changed in one transaction.
TEST_F(PerfilAuditTest, SaveStoresExactCodesAndAuditsTheChange) {
  CargoRepository repo;
  CargoModel c;
  c.id = "role-3";
  c.nome = "Estoque";
  c.isSystem = true;
  c.parametros = PerfilAcessoForm::parametrosDosLimites({});
  {
    const auto preparo = preparoDoTeste();
    repo.save(c, QSet<QString>{"STOCK_VIEW", "STOCK_MANUAL_ADJUST"});
  }
  // Against the defaults saved first, the credit days go from 30 to 10 and chave_velha is new.
  // Those two keys are the whole expected difference, in the sorted order of a QVariantMap.
  c.parametros["max_credit_days"] = 10;
  c.parametros["chave_velha"] = 1;
  {
    const auto preparo = preparoDoTeste();
    repo.save(c, QSet<QString>{"STOCK_VIEW", "STOCK_TRANSFER"});
  }

  EXPECT_EQ(repo.getPermissionsForRole("role-3"), QSet<QString>({"STOCK_VIEW", "STOCK_TRANSFER"}));
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_logs WHERE entidade_id = 'role-3' AND evento = 'perfil.criado'"), 1);
  const DbRows logs = db()->rawQuery(
      "SELECT detalhes_json FROM audit_logs WHERE entidade_id = 'role-3' AND evento = 'perfil.atualizado'");
  ASSERT_EQ(logs.size(), 1);
  const QVariantMap d = QJsonDocument::fromJson(logs[0]["detalhes_json"].toString().toUtf8()).toVariant().toMap();
  // STOCK_VIEW is in both saves, so it belongs to neither the added nor the removed list.
  EXPECT_EQ(d["permissoes_adicionadas"].toStringList(), QStringList({"STOCK_TRANSFER"}));
  EXPECT_EQ(d["permissoes_removidas"].toStringList(), QStringList({"STOCK_MANUAL_ADJUST"}));
  EXPECT_EQ(d["limites_alterados"].toMap().keys(), QStringList({"chave_velha", "max_credit_days"}));

  // a failing save leaves neither the rows nor the trace
  {
    const auto preparo = preparoDoTeste();
    db()->execute(
        "CREATE TRIGGER falha BEFORE INSERT ON role_permissions WHEN NEW.permission_code = 'PDV_VIEW' "
        "BEGIN SELECT RAISE(ABORT, 'falhou'); END");
  }
  EXPECT_ANY_THROW(repo.save(c, QSet<QString>{"PDV_VIEW"}));
  // The old codes must survive the aborted insert, so whatever the save had already removed is
  // rolled back with it. The two audit rows counted next are the creation and the first update.
  EXPECT_EQ(repo.getPermissionsForRole("role-3"), QSet<QString>({"STOCK_VIEW", "STOCK_TRANSFER"}));
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_logs WHERE entidade_id = 'role-3'"), 2);
}

// A code the catalogue lacks grants nothing: the save is refused whole, never kept as a profile
// without its actions.
TEST_F(PerfilAuditTest, SaveNamingACodeOutsideTheCatalogueIsRefusedAndWritesNothing) {
  CargoRepository repo;
  CargoModel c;
  c.id = "role-fora";
  c.nome = "Conferente";
  c.parametros = PerfilAcessoForm::parametrosDosLimites({});
  const auto preparo = preparoDoTeste();
  try {
    // One code is valid and one is not, so a save that kept just the known code would leave rows
    // for the counts below to find.
    repo.save(c, QSet<QString>{"STOCK_VIEW", "ZZ_FORA_DO_CATALOGO"});
    ADD_FAILURE() << "o perfil foi salvo";
  } catch (const AppException& e) {
    EXPECT_TRUE(e.mensagem().contains("ZZ_FORA_DO_CATALOGO")) << e.mensagem().toStdString();
  }
  EXPECT_EQ(count("SELECT COUNT(*) FROM roles WHERE id = 'role-fora'"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM role_permissions WHERE role_id = 'role-fora'"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_logs WHERE entidade_id = 'role-fora'"), 0);
}
