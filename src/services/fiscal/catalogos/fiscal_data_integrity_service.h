#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <memory>

#include "core/database/interfaces/database_executor.h"

enum class SeveridadeIntegridadeFiscal { critico, alto, medio, baixo };

struct OcorrenciaIntegridadeFiscal {
  QString titulo;
  QString descricao;
  SeveridadeIntegridadeFiscal severidade = SeveridadeIntegridadeFiscal::baixo;
  QString sugestao;
};

struct RelatorioIntegridadeFiscal {
  QList<OcorrenciaIntegridadeFiscal> ocorrencias;
  int ufsCobertas = 0;
  int totalMunicipios = 0;
  int totalProdutos = 0;
  int produtosComPendencia = 0;

  int totalCriticos() const { return contar(SeveridadeIntegridadeFiscal::critico); }
  int totalAltos() const { return contar(SeveridadeIntegridadeFiscal::alto); }
  int totalMedios() const { return contar(SeveridadeIntegridadeFiscal::medio); }
  // a critical finding blocks emission; the audit itself blocks nothing
  bool possuiBloqueiosEmissao() const { return totalCriticos() > 0; }

 private:
  int contar(SeveridadeIntegridadeFiscal s) const;
};

struct EstatisticasCatalogoFiscal {
  int lidos = 0;
  int ativos = 0;
  QDateTime contadoEm;
};

// Reads the fiscal reference tables and the product registrations and reports whether they
// are consistent enough to emit; it changes nothing.
class FiscalDataIntegrityService {
 public:
  static FiscalDataIntegrityService& instance();
  // empty: the active database
  explicit FiscalDataIntegrityService(std::shared_ptr<DatabaseExecutor> db = {});

  RelatorioIntegridadeFiscal executarAuditoriaCompleta();
  // the rows, or none when the query fails (a missing table counts as empty)
  static DbRows _querySafe(DatabaseExecutor& db, const QString& sql);
  // recorded by the last audit, per catalogue key
  QHash<QString, EstatisticasCatalogoFiscal> estatisticas() const { return estatisticas_; }

 private:
  std::shared_ptr<DatabaseExecutor> db_;
  QHash<QString, EstatisticasCatalogoFiscal> estatisticas_;
};
