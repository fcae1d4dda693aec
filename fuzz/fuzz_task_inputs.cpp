// Task construction from typed cities and keywords, for every provider:
// any memo text is refused with a message or becomes tasks whose strings
// split back into exactly city, district and keyword.
#include "fuzz/FuzzInput.h"
#include "providers/ProviderTable.h"
#include "support/Text.h"
#include "tasks/TaskList.h"

namespace {

struct Inputs : vantorel::TaskInputs {
    QString cities, keywords;
    int provider = 0;
    QString cityMemoText() const override { return cities; }
    QString keywordMemoText() const override { return keywords; }
    bool countyLevel() const override { return true; }
    int selectedProvider() const override { return provider; }
    QStringList selectedCities(bool) const override { return {}; }
};

const QStringList kTable = {"330000 浙江省", "330100 杭州市", "330101 市辖区", "330102 上城区", "330103 下城区",
                            "110000 北京市", "110100 市辖区", "110101 东城区"};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QStringList in = vantorel::fuzz::parts(data, size, 2);
    for (int code = 1; code <= 7; ++code) {
        Inputs inputs;
        inputs.cities = in.at(0);
        inputs.keywords = in.at(1);
        inputs.provider = code;
        vantorel::TaskListBuilder builder;
        QString error;
        const vantorel::ProviderTraits& traits = vantorel::providerTraits(code);
        if (!builder.readInputs(inputs, traits, &error)) {
            if (error.isEmpty())
                __builtin_trap();
            continue;
        }
        const vantorel::TaskExpansion e = builder.expand(traits, true, kTable);
        for (const QString& task : e.queued)
            if (vantorel::splitByDelimiter(task, vantorel::kTaskSeparator).size() != 3)
                __builtin_trap();
    }
    return 0;
}
