/*
 * Turns typed text into a checked CPF or CNPJ: ler drops separators and upper-cases letters, then
 * length and check digits decide the type. chave, mascarado and grafias work from the canonical
 * text it leaves.
 */
#include "core/identidade/cpf_cnpj.h"

#include "core/utils/document_normalizer.h"
#include "core/utils/mask_utils.h"

std::optional<CpfCnpj> CpfCnpj::ler(const QString& texto) {
  QString c;
  bool letra = false;
  for (const QChar ch : texto) {
    const char16_t u = ch.unicode();
    if (ch.isSpace() || u == '.' || u == '/' || u == '-') continue;
    if (u >= '0' && u <= '9') {
      c += ch;
    } else if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z')) {
      c += ch.toUpper();
      letra = true;
    } else {
      return std::nullopt;
    }
  }
  if (c.size() == 14 && DocumentNormalizer::isCanonicalCnpj(c)) return CpfCnpj(c, Tipo::cnpj);
  // Nothing is padded: a CPF typed without its leading zero has 10 digits and is refused. A letter
  // also rules out a CPF.
  if (!letra && c.size() == 11 && MaskUtils::validarCPF(c)) return CpfCnpj(c, Tipo::cpf);
  return std::nullopt;
}

QString CpfCnpj::chave(const QString& texto) {
  const std::optional<CpfCnpj> d = ler(texto);
  return d ? d->canonico() : QString();
}

QString CpfCnpj::mascarado() const {
  const QString& d = canonico_;
  if (tipo_ == Tipo::cpf) return QStringLiteral("%1.%2.%3-%4").arg(d.mid(0, 3), d.mid(3, 3), d.mid(6, 3), d.mid(9, 2));
  return QStringLiteral("%1.%2.%3/%4-%5").arg(d.mid(0, 2), d.mid(2, 3), d.mid(5, 3), d.mid(8, 4), d.mid(12, 2));
}

QStringList CpfCnpj::grafias() const { return {canonico_, mascarado()}; }
