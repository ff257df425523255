#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

#include "models/catalogo_item_model.h"
#include "models/forma_pagamento_model.h"

// The rules behind the payment-method register (list and form), kept out of the widgets:
// the options, what the form holds, the record a save writes, the list's search and counts.
namespace FormaPagamentoEdicao {

struct Opcao {
  QString chave;
  QString rotulo;
};
const QList<Opcao>& tipos();
const QList<Opcao>& icones();
const QStringList& cores();
const QList<Opcao>& tiposValor();
const QList<Opcao>& operadoras();
const QList<Opcao>& modalidades();

// What the form holds while a method is created or edited (texts as typed).
struct Formulario {
  QString nome;
  QString tipo = QStringLiteral("DINHEIRO");
  QString codigoFiscal = QStringLiteral("01");
  std::optional<CatalogoItemModel> meioSefaz;  // the catalogue entry of the fiscal code
  QString icone = QStringLiteral("payments");
  QString cor = QStringLiteral("#16A34A");
  QString atalho;
  QString ordem = QStringLiteral("1");
  bool permiteTroco = false;
  bool exigeCliente = false;
  bool ativo = true;
  bool usarVenda = true;
  bool usarCompra = true;
  bool acrescimoAtivo = false;
  QString tipoAcrescimo = QStringLiteral("PERCENTUAL");
  QString acrescimo;
  bool taxaOperadoraAtiva = false;
  QString operadora = QStringLiteral("STONE");
  QString outraOperadora;
  QString modalidade = QStringLiteral("DEBITO");
  QString tipoTaxaOperadora = QStringLiteral("PERCENTUAL");
  QString taxaOperadora;
  QString diasRecebimento = QStringLiteral("1");
  QString taxasParcelamento;
};

Formulario paraNova();
// The catalogue entry is left to the caller (it reads the reference table).
Formulario deForma(const FormaPagamentoModel& forma);
// A type choice: its fiscal code, change for cash, a customer for store credit; never clears.
void escolherTipo(Formulario& form, const QString& tipo);
// A surcharge or fee as the form shows it: empty when not above 0; "5,00" for a percentage;
// "1,50" for a fixed amount in reais.
QString textoDoValor(double valor, const QString& tipo);
// A typed surcharge or fee: a percentage as a decimal ("2,5" is 2.5), an amount in reais by
// its digits; 0 when it does not read.
double lerValor(const QString& texto, const QString& tipo);

// "Nome é obrigatório" for a blank name.
std::optional<QString> erroNome(const QString& nome);
inline bool temFinalidade(const Formulario& form) { return form.usarVenda || form.usarCompra; }

// The record the form saves; `editada` gives the id, creation time and catalogue id kept.
FormaPagamentoModel construir(const Formulario& form, const std::optional<FormaPagamentoModel>& editada,
                              const QDateTime& agora);

enum class Resultado { salvo, nomeObrigatorio, semPermissao, semFinalidade, falhou };
inline const QString kTituloSemFinalidade = QStringLiteral("Selecione a Finalidade");
inline const QString kMensagemSemFinalidade =
    QStringLiteral("Marque ao menos uma opção de uso: Vendas (PDV) ou Compras (Pedidos/Fornecedores).");

// The save in its order: the name, the permission ("incluir" or "editar", asked through
// `permitir` with the action and its description), the purpose, then `gravar`.
Resultado salvar(const Formulario& form, const std::optional<FormaPagamentoModel>& editada,
                 const std::function<bool(const QString& acao, const QString& descricao)>& permitir,
                 const std::function<bool(const FormaPagamentoModel&)>& gravar, const QDateTime& agora);

// The list: a method passes when its name or type, lower-cased, contains the text as typed.
QList<FormaPagamentoModel> filtrar(const QList<FormaPagamentoModel>& formas, const QString& busca);
struct Totais {
  int total = 0;
  int vendas = 0;   // active and for sales
  int compras = 0;  // active and for purchases
  int ativas = 0;
};
Totais totais(const QList<FormaPagamentoModel>& formas);
// "Acréscimo: +2.5%" / "Acréscimo: +R$ 1.50"; empty without a surcharge.
QString notaAcrescimo(const FormaPagamentoModel& forma);
// "Taxa Op: R$ 0.40 (STONE)"; empty without a fee.
QString notaTaxaOperadora(const FormaPagamentoModel& forma);

}  // namespace FormaPagamentoEdicao
