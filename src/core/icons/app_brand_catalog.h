#pragma once

#include <QString>

#include <optional>

#include "models/pagamento_transacao_model.h"  // PaymentProviderType: the providers that carry a logo

enum class BrandCategory { payment, bank };

// Logos of payment brands and banks: asset paths ("assets/images/...") by key or by name.
namespace AppBrandCatalog {

std::optional<QString> resolveAssetPath(const QString& text, BrandCategory category);
std::optional<QString> findPaymentAsset(PaymentProviderType provider);
std::optional<QString> findPaymentAsset(const QString& value);
std::optional<QString> findBankAsset(const std::optional<QString>& text);
QString providerName(PaymentProviderType provider);
int catalogSize();

// The file of an asset path beside the program (or under the folder set for tests); empty
// when there is none.
QString assetFile(const QString& assetPath);
void setAssetRootForTests(const QString& folder);

}  // namespace AppBrandCatalog
