// The refusal of a deleted record names it as the screens print it: the kind's article and its
// accents, the record's name, or its id when the row keeps none.
#include <gtest/gtest.h>

#include "core/app_exception.h"
#include "repositories/registro_vivo.h"

namespace {

struct CasoRegistro {
  RegistroVivo::Tipo tipo;
  const char* colunaNome;
  const char* comeco;  // the message's opening, in UTF-8
};

const CasoRegistro kCasos[] = {
    {RegistroVivo::Tipo::conta, "nome", "A conta \"Registro X\" foi excluída (em outro terminal"},
    {RegistroVivo::Tipo::cliente, "nome", "O cliente \"Registro X\" foi excluído (em outro terminal"},
    {RegistroVivo::Tipo::produto, "descricao", "O produto \"Registro X\" foi excluído (em outro terminal"},
    {RegistroVivo::Tipo::armazem, "nome", "O armazém \"Registro X\" foi excluído (em outro terminal"},
    {RegistroVivo::Tipo::fornecedor, "razao_social", "O fornecedor \"Registro X\" foi excluído (em outro terminal"},
};

TEST(RegistroVivoTest, ADeletedRecordIsRefusedByItsKindAndName) {
  for (const CasoRegistro& c : kCasos) {
    const DbRow vivo{{QString::fromLatin1(c.colunaNome), QStringLiteral("Registro X")}};
    EXPECT_NO_THROW(RegistroVivo::exigirNaLinha(c.tipo, QStringLiteral("id-1"), vivo)) << c.comeco;
    DbRow excluido = vivo;
    excluido.insert(QStringLiteral("deletado_em"), QStringLiteral("2027-01-03T05:37:55.000Z"));
    try {
      RegistroVivo::exigirNaLinha(c.tipo, QStringLiteral("id-1"), excluido);
      ADD_FAILURE() << "not refused: " << c.comeco;
    } catch (const AppException& e) {
      EXPECT_EQ(e.codigo(), QStringLiteral("REGISTRO_EXCLUIDO"));
      EXPECT_TRUE(e.mensagem().startsWith(QString::fromUtf8(c.comeco))) << e.mensagem().toStdString();
      EXPECT_TRUE(e.mensagem().endsWith(QStringLiteral("Nada foi gravado."))) << e.mensagem().toStdString();
    }
  }
  // a row that keeps no name is named by its id
  try {
    RegistroVivo::exigirNaLinha(RegistroVivo::Tipo::armazem, QStringLiteral(" arm-2 "),
                                DbRow{{QStringLiteral("deletado_em"), QStringLiteral("2027-01-03T05:37:55.000Z")}});
    ADD_FAILURE() << "not refused";
  } catch (const AppException& e) {
    EXPECT_TRUE(e.mensagem().startsWith(QStringLiteral("O armazém arm-2 foi excluído"))) << e.mensagem().toStdString();
  }
}

}  // namespace
