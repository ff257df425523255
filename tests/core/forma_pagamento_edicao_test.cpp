// The payment-method register's rules over a real local file: the record a form saves (its
// defaults, surcharges, operator fee, days), what a refusal leaves, the type choices, and the
// list's search, counts and notes; a saved fiscal code is what the next NFC-e reads.
#include "audit_db_fixture.h"

#include "core/database/interfaces/database_executor.h"
#include "core/database/migrations/database_migrations.h"
#include "doubles/outbox_teste.h"
#include "models/pagamento_transacao_model.h"
#include "models/venda_model.h"
#include "providers/forma_pagamento_provider.h"
#include "repositories/forma_pagamento_repository.h"
#include "services/financeiro/forma_pagamento_edicao.h"
#include "services/fiscal/fiscal_payment_resolver.h"
#include "support/preparo_do_teste.h"

namespace {

namespace E = FormaPagamentoEdicao;

// the program's own file, every structure guard applied
class FormaPagamentoEdicaoTest : public AuditDbFixture {
 protected:
  // Forgets the column list first because it is kept outside any single repository object, so one
  // remembered from another test's file could be applied to this one. The structure pass runs
  // before the provider is built, so the first read finds its columns. The lambda answers the
  // repository's question of whether a company is linked, here a constant yes.
  void SetUp() override {
    AuditDbFixture::SetUp();
    FormaPagamentoRepository::esquecerColunas();
    db_ = db();
    DatabaseMigrations::ensureColumnsExist(*db_, true);
    provider_ = std::make_unique<FormaPagamentoProvider>(
        std::make_shared<FormaPagamentoRepository>(db_, outbox_, [] { return true; }));
  }
  // The provider owns a repository built on the same shared database pointer, so it goes first,
  // then this class's own pointer, and only then does the base fixture take its file down.
  void TearDown() override {
    provider_.reset();
    db_.reset();
    AuditDbFixture::TearDown();
  }
  // Runs the form's save with its outside parts replaced: the permission question is answered by
  // `permitido` and its action name is kept in acoes_, the write goes through the real provider,
  // and the time is the fixed agora_. Without `editada` the save is an insertion; with it, the
  // save is an edit of that record. The returned value tells which rule refused.
  E::Resultado salvar(const E::Formulario& f, const std::optional<FormaPagamentoModel>& editada = std::nullopt,
                      bool permitido = true) {
    return E::salvar(
        f, editada,
        [&](const QString& acao, const QString&) {
          acoes_ << acao;
          return permitido;
        },
        [&](const FormaPagamentoModel& forma) { return provider_->salvarForma(forma); }, agora_);
  }
  // Reads the stored row directly, past the model, so the tests see the exact column values. With
  // no such name it gives an empty row, which is why the first caller asserts that it is not
  // empty.
  DbRow linha(const QString& nome) {
    return db_->rawQuery("SELECT * FROM formas_pagamento WHERE nome = ?", {nome}).value(0);
  }
  // The -1 stands for a query that gave no number, so that failure cannot pass for an empty table.
  qint64 contar() { return db_->firstIntValue("SELECT COUNT(*) FROM formas_pagamento").value_or(-1); }
  // Adds each comparison as 0 or 1, so entries queued for other entities are left out of the
  // count.
  int entradas() const {
    int n = 0;
    for (const auto& e : outbox_.entradas) n += e.entity == QLatin1String("formas_pagamento");
    return n;
  }

  std::shared_ptr<Database> db_;
  OutboxDeTeste outbox_;
  std::unique_ptr<FormaPagamentoProvider> provider_;
  QStringList acoes_;
  // A fixed moment in UTC, so the stored creation text can be compared whole, whatever the clock
  // or time zone of the machine.
  QDateTime agora_{QDate(2026, 12, 15), QTime(12, 0), Qt::UTC};
};

TEST_F(FormaPagamentoEdicaoTest, ANewMethodGetsTheDefaultsAndOneOutboxEntry) {
  E::Formulario f = E::paraNova();
  f.nome = QStringLiteral("  Caixa Balcão  ");
  // Counts are compared with the number found here because the table need not start empty.
  const qint64 antes = contar();
  ASSERT_EQ(salvar(f), E::Resultado::salvo);
  EXPECT_EQ(acoes_, QStringList{"incluir"});
  EXPECT_EQ(contar(), antes + 1);
  // The row is looked up by the trimmed name, so this also shows that the outer spaces typed in
  // the form are not stored.
  const DbRow r = linha(QStringLiteral("Caixa Balcão"));
  ASSERT_FALSE(r.isEmpty());
  EXPECT_EQ(r.value("tipo").toString(), "DINHEIRO");
  EXPECT_EQ(r.value("codigo_fiscal_sefaz").toString(), "01");
  EXPECT_EQ(r.value("icone").toString(), "payments");
  EXPECT_EQ(r.value("cor_hex").toString(), "#16A34A");
  EXPECT_EQ(r.value("ordem").toInt(), 1);
  EXPECT_EQ(r.value("ativo").toInt(), 1);
  EXPECT_EQ(r.value("usar_venda").toInt(), 1);
  EXPECT_EQ(r.value("usar_compra").toInt(), 1);
  // A new form starts as cash but with change switched off. Change comes on when a type is picked
  // through escolherTipo, which paraNova's own starting type does not go through.
  EXPECT_EQ(r.value("permite_troco").toInt(), 0);
  EXPECT_EQ(r.value("dias_recebimento").toInt(), 1);
  EXPECT_EQ(r.value("tipo_taxa").toString(), "NENHUMA");
  EXPECT_EQ(r.value("criado_em").toString(), "2026-12-15T12:00:00.000Z");
  EXPECT_EQ(entradas(), 1);
  // the holder that the counter and the checkout read holds it after the save
  bool noHolder = false;
  // No reload is asked for here, so the name can be in the list only if salvarForma itself
  // refreshed it.
  for (const auto& m : provider_->formas()) noHolder |= m.nome == QStringLiteral("Caixa Balcão");
  EXPECT_TRUE(noHolder);
}

// Each case starts from a fresh form, changes only the fields it is about, saves, and checks the
// stored row. The case's text is also the method's name, so it must stay unique: linha() takes the
// first row with that name, and two cases are looked up again after the loop.
TEST_F(FormaPagamentoEdicaoTest, SurchargesFeesAndDaysAreStoredAsTheFormReadsThem) {
  struct Caso {
    const char* nome;
    std::function<void(E::Formulario&)> mudar;
    std::function<void(const DbRow&)> conferir;
  };
  const QList<Caso> casos{
      {"acréscimo percentual",
       [](E::Formulario& f) {
         f.acrescimoAtivo = true;
         // The form's decimal separator is the comma, so this is 2.5. A percentage is written to
         // both acrescimo_valor and taxa_percentual.
         f.acrescimo = QStringLiteral("2,5");
       },
       [](const DbRow& r) {
         EXPECT_DOUBLE_EQ(r.value("acrescimo_valor").toDouble(), 2.5);
         EXPECT_DOUBLE_EQ(r.value("taxa_percentual").toDouble(), 2.5);
         EXPECT_EQ(r.value("tipo_taxa").toString(), "ACRESCIMO");
       }},
      {"acréscimo fixo",
       [](E::Formulario& f) {
         f.acrescimoAtivo = true;
         f.tipoAcrescimo = QStringLiteral("VALOR_FIXO");
         f.acrescimo = QStringLiteral("1,50");
       },
       [](const DbRow& r) {
         EXPECT_DOUBLE_EQ(r.value("acrescimo_valor").toDouble(), 1.5);
         // An amount in money is not a percentage, so taxa_percentual stays 0 while
         // acrescimo_valor holds 1.5.
         EXPECT_DOUBLE_EQ(r.value("taxa_percentual").toDouble(), 0);
       }},
      {"acréscimo desligado com texto", [](E::Formulario& f) { f.acrescimo = QStringLiteral("9,00"); },
       [](const DbRow& r) {
         // The switch decides, not the text: the 9,00 left in the field is stored as 0.
         EXPECT_DOUBLE_EQ(r.value("acrescimo_valor").toDouble(), 0);
         EXPECT_EQ(r.value("tipo_taxa").toString(), "NENHUMA");
       }},
      {"taxa desligada",
       [](E::Formulario& f) {
         // The operator fee switch is left off while its fields are filled. Operator, modality and
         // instalment table become null and the fee becomes 0, yet the kind of fee and the days
         // are kept, since those two do not depend on the switch.
         f.tipo = QStringLiteral("CARTAO_CREDITO");
         f.taxaOperadora = QStringLiteral("3,15");
         f.taxasParcelamento = QStringLiteral("{\"2\": 3.49}");
         f.tipoTaxaOperadora = QStringLiteral("VALOR_FIXO");
         f.diasRecebimento = QStringLiteral("2");
       },
       [](const DbRow& r) {
         EXPECT_TRUE(r.value("operadora_nome").isNull());
         EXPECT_TRUE(r.value("modalidade_taxa").isNull());
         EXPECT_TRUE(r.value("taxas_parcelamento_json").isNull());
         EXPECT_DOUBLE_EQ(r.value("taxa_operadora_valor").toDouble(), 0);
         EXPECT_EQ(r.value("tipo_taxa_operadora").toString(), "VALOR_FIXO");
         EXPECT_EQ(r.value("dias_recebimento").toInt(), 2);
       }},
      {"taxa ligada",
       [](E::Formulario& f) {
         // The type is still the new form's cash, so the switch alone is enough for the fee to be
         // stored. The operator is not set here either: STONE comes from the form's defaults.
         f.taxaOperadoraAtiva = true;
         f.modalidade = QStringLiteral("CREDITO_PARCELADO");
         f.taxaOperadora = QStringLiteral("3,15");
         // The outer spaces are removed before storing; the JSON inside is kept as typed.
         f.taxasParcelamento = QStringLiteral(" {\"2\": 3.49} ");
       },
       [](const DbRow& r) {
         EXPECT_EQ(r.value("operadora_nome").toString(), "STONE");
         EXPECT_EQ(r.value("modalidade_taxa").toString(), "CREDITO_PARCELADO");
         EXPECT_DOUBLE_EQ(r.value("taxa_operadora_valor").toDouble(), 3.15);
         EXPECT_EQ(r.value("taxas_parcelamento_json").toString(), "{\"2\": 3.49}");
       }},
      {"outra operadora sem nome",
       [](E::Formulario& f) {
         f.taxaOperadoraAtiva = true;
         f.operadora = QStringLiteral("OUTRA");
       },
       [](const DbRow& r) { EXPECT_EQ(r.value("operadora_nome").toString(), "Outra"); }},
      {"dias vazios no crédito",
       [](E::Formulario& f) {
         // With no usable number of days the type supplies it: 30 for the credit card and for
         // store credit, 1 for PIX. Text that is not a number, as in the next case, counts as
         // blank.
         f.tipo = QStringLiteral("CARTAO_CREDITO");
         f.diasRecebimento.clear();
       },
       [](const DbRow& r) { EXPECT_EQ(r.value("dias_recebimento").toInt(), 30); }},
      {"dias vazios no fiado",
       [](E::Formulario& f) {
         f.tipo = QStringLiteral("CREDITO_LOJA");
         f.diasRecebimento = QStringLiteral("abc");
       },
       [](const DbRow& r) { EXPECT_EQ(r.value("dias_recebimento").toInt(), 30); }},
      {"dias vazios no PIX",
       [](E::Formulario& f) {
         f.tipo = QStringLiteral("PIX");
         f.diasRecebimento.clear();
         // An unreadable order becomes 0, not the 1 that an untouched new form carries.
         f.ordem = QStringLiteral("x");
       },
       [](const DbRow& r) {
         EXPECT_EQ(r.value("dias_recebimento").toInt(), 1);
         EXPECT_EQ(r.value("ordem").toInt(), 0);
       }},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    E::Formulario f = E::paraNova();
    f.nome = QString::fromUtf8(c.nome);
    c.mudar(f);
    ASSERT_EQ(salvar(f), E::Resultado::salvo);
    c.conferir(linha(f.nome));
  }
  // reopened, the nameless other operator shows as "Outra Operadora" with an empty name
  const auto outra = provider_->repository().getById(linha("outra operadora sem nome").value("id").toString());
  ASSERT_TRUE(outra);
  // The stored name "Outra" is recognised as the placeholder for a blank name, so reopening
  // selects the OUTRA choice again and does not show the placeholder as something the user typed.
  EXPECT_EQ(E::deForma(*outra).operadora, "OUTRA");
  EXPECT_EQ(E::deForma(*outra).outraOperadora, QString());
  // and the percentage reopens as the form shows it
  const auto pct = provider_->repository().getById(linha("acréscimo percentual").value("id").toString());
  EXPECT_EQ(E::deForma(*pct).acrescimo, "2,50");
}

TEST_F(FormaPagamentoEdicaoTest, ARefusalWritesNothing) {
  const qint64 antes = contar();
  E::Formulario f = E::paraNova();
  f.nome = QStringLiteral("Sem Permissão");
  // The form is otherwise valid, so only the denied permission can explain this result. The count
  // and the outbox are checked once, after all three refusals, and so cover them together.
  EXPECT_EQ(salvar(f, std::nullopt, false), E::Resultado::semPermissao);
  f.nome = QStringLiteral("   ");
  EXPECT_EQ(salvar(f), E::Resultado::nomeObrigatorio);
  EXPECT_EQ(E::erroNome(f.nome), QStringLiteral("Nome é obrigatório"));
  f.nome = QStringLiteral("Sem Finalidade");
  f.usarVenda = false;
  f.usarCompra = false;
  EXPECT_EQ(salvar(f), E::Resultado::semFinalidade);
  EXPECT_EQ(contar(), antes);
  EXPECT_EQ(entradas(), 0);
  // the same form with one purpose on saves
  f.usarCompra = true;
  // Only one purpose is back on, purchases, and that is enough.
  EXPECT_EQ(salvar(f), E::Resultado::salvo);
  EXPECT_EQ(contar(), antes + 1);
}

TEST_F(FormaPagamentoEdicaoTest, EditingKeepsIdentityAndANewFiscalCodeReachesTheNextNfce) {
  E::Formulario f = E::paraNova();
  f.nome = QStringLiteral("Cheque Pré");
  ASSERT_EQ(salvar(f), E::Resultado::salvo);
  {
    // The raw update below does not go through the form, so it needs the tests' preparation scope
    // to pass the write guard. The inner block ends that scope before the form's own save is
    // exercised.
    const auto preparo = preparoDoTeste();
    db_->rawUpdate(
        "UPDATE formas_pagamento SET tipo = 'CHEQUE', codigo_fiscal_sefaz = '02', meio_pagamento_sefaz_id = 7 "
        "WHERE nome = 'Cheque Pré'");
  }
  // The update went straight to the table, so the provider's list is stale until it is reloaded.
  provider_->carregarFormas();
  FormaPagamentoModel cheque;
  for (const auto& m : provider_->formas())
    if (m.nome == QStringLiteral("Cheque Pré")) cheque = m;
  ASSERT_FALSE(cheque.id.isEmpty());
  // an unknown stored type shows as "OUTROS"; its code stays unless a type is chosen
  E::Formulario edit = E::deForma(cheque);
  EXPECT_EQ(edit.tipo, "OUTROS");
  // Choosing OUTROS by hand would set 99. Merely opening a record whose type falls back to OUTROS
  // must keep its 02.
  EXPECT_EQ(edit.codigoFiscal, "02");
  // Drops what the first save recorded, so the checks below see the edit alone.
  outbox_.entradas.clear();
  acoes_.clear();
  ASSERT_EQ(salvar(edit, cheque), E::Resultado::salvo);
  EXPECT_EQ(acoes_, QStringList{"editar"});
  DbRow r = linha(QStringLiteral("Cheque Pré"));
  EXPECT_EQ(r.value("id").toString(), cheque.id);
  // The fallback shown by the form is what gets saved: CHEQUE is replaced by OUTROS in the row,
  // while the fiscal code and the catalogue id 7 survive because no new entry was chosen.
  EXPECT_EQ(r.value("tipo").toString(), "OUTROS");
  EXPECT_EQ(r.value("codigo_fiscal_sefaz").toString(), "02");
  EXPECT_EQ(r.value("meio_pagamento_sefaz_id").toInt(), 7);
  EXPECT_EQ(entradas(), 1);

  // a code chosen from the catalogue is saved with its entry, queued and read by the emission (the
  // form reopened: over the version the last save left)
  cheque.version = r.value("version").toInt();
  // The form still carries 02 in codigoFiscal; the chosen catalogue entry takes precedence over it
  // and supplies both the code and the id.
  edit.meioSefaz = CatalogoItemModel{15, QStringLiteral("15"), QStringLiteral("Boleto Bancário"), std::nullopt};
  ASSERT_EQ(salvar(edit, cheque), E::Resultado::salvo);
  r = linha(QStringLiteral("Cheque Pré"));
  EXPECT_EQ(r.value("codigo_fiscal_sefaz").toString(), "15");
  EXPECT_EQ(r.value("meio_pagamento_sefaz_id").toInt(), 15);
  EXPECT_EQ(outbox_.entradas.last().row.value("codigo_fiscal_sefaz").toString(), "15");
  VendaPagamentoModel pago;
  pago.formaPagamentoId = cheque.id;
  pago.formaPagamentoNome = cheque.nome;
  pago.valorCentavos = 1000;
  // The payment names its method by id and the resolver looks it up in the provider's current
  // list. Getting 15 here needs the last save to have refreshed that list, as nothing reloads it
  // in between.
  const auto pagamentos = FiscalPaymentResolver::instance().resolverPagamentos(
      FiscalPaymentResolver::formasPorId(provider_->formas()), {pago}, {});
  ASSERT_EQ(pagamentos.size(), 1);
  EXPECT_EQ(pagamentos.first().tPagSefaz, "15");
}

// One form goes through all the steps, so their order matters. Store credit first turns the
// customer requirement on, with change still off; cash then turns change on. Both flags stay on
// for later types that would not set them. The fiscal code, in contrast, is replaced at each step,
// and the modality stays DEBITO even for the credit card.
TEST(FormaPagamentoEdicaoRegras, TypeChoicesSetButNeverClear) {
  E::Formulario f = E::paraNova();
  struct Passo {
    const char* tipo;
    const char* codigo;
    bool troco;
    bool cliente;
  };
  for (const Passo& p :
       {Passo{"CREDITO_LOJA", "21", false, true}, Passo{"DINHEIRO", "01", true, true}, Passo{"PIX", "20", true, true},
        Passo{"CARTAO_DEBITO", "04", true, true}, Passo{"CARTAO_CREDITO", "03", true, true},
        Passo{"VALE", "10", true, true}, Passo{"OUTROS", "99", true, true}}) {
    SCOPED_TRACE(p.tipo);
    E::escolherTipo(f, QString::fromLatin1(p.tipo));
    EXPECT_EQ(f.codigoFiscal, QString::fromLatin1(p.codigo));
    EXPECT_EQ(f.permiteTroco, p.troco);
    EXPECT_EQ(f.exigeCliente, p.cliente);
    EXPECT_EQ(f.modalidade, "DEBITO");
  }
}

TEST(FormaPagamentoEdicaoRegras, SearchCountsAndNotesOfTheList) {
  auto forma = [](const char* nome, const char* tipo, bool ativo = true, bool venda = true, bool compra = false) {
    FormaPagamentoModel f = FormaPagamentoModel::nova(QString::fromUtf8(nome), QString::fromLatin1(tipo));
    f.ativo = ativo;
    f.usarVenda = venda;
    f.usarCompra = compra;
    return f;
  };
  const QList<FormaPagamentoModel> todas{
      forma("Pix Loja", "OUTROS"), forma("Recebimento", "PIX"), forma("Visa", "CARTAO_CREDITO", true, true, true),
      forma("Fiado", "CREDITO_LOJA", true, false, true), forma("Antigo", "DINHEIRO", false, true, false)};
  struct Busca {
    const char* texto;
    QStringList nomes;
  };
  // The search ignores case and looks at name and type: "pix" finds one method by its name and
  // another by its type. The text is not trimmed, so "LOJA " with its trailing space misses both
  // "Pix Loja" and CREDITO_LOJA. An empty text returns the whole list in its order, inactive
  // methods included.
  for (const Busca& b : {Busca{"pix", {"Pix Loja", "Recebimento"}}, Busca{"credito", {"Visa", "Fiado"}},
                         Busca{"", {"Pix Loja", "Recebimento", "Visa", "Fiado", "Antigo"}}, Busca{"LOJA ", {}}}) {
    QStringList achadas;
    for (const auto& f : E::filtrar(todas, QString::fromLatin1(b.texto))) achadas << f.nome;
    EXPECT_EQ(achadas, b.nomes) << b.texto;
  }
  const E::Totais t = E::totais(todas);
  EXPECT_EQ(t.total, 5);
  EXPECT_EQ(t.vendas, 3);  // the inactive one counts only in the total
  // Visa and Fiado; Visa serves both purposes and is counted in each.
  EXPECT_EQ(t.compras, 2);
  EXPECT_EQ(t.ativas, 4);

  FormaPagamentoModel f = forma("Crédito", "CARTAO_CREDITO");
  EXPECT_EQ(E::notaAcrescimo(f), QString());
  f.acrescimoAtivo = true;
  EXPECT_EQ(E::notaAcrescimo(f), QString());  // on with 0: no note
  f.acrescimoValor = 2.5;
  // The list's note shows the percentage without padding, 2,5, where the reopened form shows 2,50.
  // Fixed amounts keep two decimals.
  EXPECT_EQ(E::notaAcrescimo(f), QStringLiteral("Acréscimo: +2,5%"));
  f.tipoAcrescimo = QStringLiteral("VALOR_FIXO");
  f.acrescimoValor = 1.5;
  EXPECT_EQ(E::notaAcrescimo(f), QStringLiteral("Acréscimo: +R$ 1,50"));
  f.taxaOperadoraAtiva = true;
  f.tipoTaxaOperadora = QStringLiteral("VALOR_FIXO");
  f.taxaOperadoraValor = 0.4;
  f.operadoraNome = QStringLiteral("STONE");
  EXPECT_EQ(E::notaTaxaOperadora(f), QStringLiteral("Taxa Op: R$ 0,40 (STONE)"));
}

}  // namespace
