// An object field is declared once, in kObjectFields: the reader and the
// runner go by it, and the JSON Schema's object properties and the format's
// table of fields must say what it says.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>

#include "Scenario.h"

namespace {

using qorksrx::sim::FieldRule;
using qorksrx::sim::FieldType;
using qorksrx::sim::kObjectFields;
using qorksrx::sim::kStepFields;
using qorksrx::sim::ObjectField;
using qorksrx::sim::ObjectKind;
// Compared as JSON values: the order of members does not matter.
using JsonValue = nlohmann::json;

std::string SourceFile(const std::string& name) {
  std::ifstream in(std::string(QORKSRX_SOURCE_DIR) + "/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// What the schema must say of a field's value: what the reader accepts for
// its type, the checks only the reader makes left aside.
JsonValue ValueSchema(const ObjectField& f) {
  const JsonValue ids = {{"$ref", "#/$defs/ids"}};
  JsonValue v;
  switch (f.type) {
    case FieldType::Interfaces:
      v = {{"type", "array"}, {"items", {{"$ref", "#/$defs/interface"}}}};
      break;
    case FieldType::Bool:
      v = {{"type", "boolean"}};
      break;
    case FieldType::Result:
      v = {{"$ref", "#/$defs/result"}};
      break;
    case FieldType::Int:
      v = {{"$ref", "#/$defs/int"}};
      break;
    case FieldType::String:
      v = {{"type", "string"}};
      break;
    case FieldType::Ref:
      v = {{"$ref", "#/$defs/idOrNull"}};
      break;
    case FieldType::RefList:
      v = f.rule == FieldRule::Windows
              ? JsonValue{{"type", "array"}, {"items", {{"$ref", "#/$defs/idOrNull"}}}}
              : ids;
      break;
    case FieldType::Occurrences:
      v = {{"type", "object"}, {"additionalProperties", ids}};
      break;
  }
  v["description"] = f.doc;
  return v;
}

TEST(FieldTable, IsTheSchemasObjectProperties) {
  const JsonValue schema = JsonValue::parse(SourceFile("docs/scenario.schema.json"));
  const JsonValue& object = schema.at("$defs").at("object");
  EXPECT_EQ(object.at("required"), JsonValue::array({"id", "kind"}));
  EXPECT_EQ(object.at("additionalProperties"), false);

  std::map<std::string, JsonValue> expected;
  expected["id"] = {{"$ref", "#/$defs/id"}};
  JsonValue kinds = JsonValue::array();
  for (int k = 0; k <= static_cast<int>(ObjectKind::HighlightSet); ++k) {
    kinds.push_back(qorksrx::sim::KindName(static_cast<ObjectKind>(k)));
  }
  expected["kind"] = {{"enum", kinds}};
  for (const ObjectField& f : kObjectFields) {
    ASSERT_NE(f.doc, nullptr) << f.name;
    ASSERT_TRUE(expected.emplace(f.name, ValueSchema(f)).second) << f.name << " declared twice";
  }

  const JsonValue& properties = object.at("properties");
  for (const auto& [name, value] : expected) {
    if (!properties.contains(name)) {
      ADD_FAILURE() << "the schema's object has no property \"" << name << "\"";
    } else {
      EXPECT_EQ(properties.at(name), value) << "the schema's object property \"" << name << "\"";
    }
  }
  for (const auto& property : properties.items()) {
    EXPECT_EQ(expected.count(property.key()), 1u)
        << "the schema's object property \"" << property.key() << "\" is no field of the table";
  }
}

// The format's table of object fields ("| field | type | |") names each
// field in its first column: every one of the table's, once, and no other.
TEST(FieldTable, IsTheFormatsTableOfFields) {
  const std::string doc = SourceFile("docs/scenario-format.md");
  const std::size_t start = doc.find("\n| field | type | |\n");
  ASSERT_NE(start, std::string::npos) << "docs/scenario-format.md has no table of fields";
  const std::size_t end = doc.find("\n\n", start + 1);
  const std::string rows = doc.substr(start, end - start);

  std::map<std::string, int> named;
  const std::regex row(R"(\n\| ([^|]*) \|)");
  const std::regex name("`([A-Za-z]+)`");
  for (auto r = std::sregex_iterator(rows.begin(), rows.end(), row); r != std::sregex_iterator();
       ++r) {
    const std::string cell = (*r)[1];
    for (auto n = std::sregex_iterator(cell.begin(), cell.end(), name); n != std::sregex_iterator();
         ++n) {
      ++named[(*n)[1]];
    }
  }
  for (const ObjectField& f : kObjectFields) {
    EXPECT_EQ(named[f.name], 1) << "\"" << f.name << "\" in the format's table of fields";
    named.erase(f.name);
  }
  for (const auto& [other, count] : named) {
    ADD_FAILURE() << "the format's table of fields names \"" << other << "\", no field";
  }
}

// A step's fields, as the reader takes them: the schema's step properties
// and the format's table of step fields name each, and no other.
TEST(FieldTable, StepFieldsAreTheSchemasAndTheFormats) {
  const JsonValue schema = JsonValue::parse(SourceFile("docs/scenario.schema.json"));
  std::map<std::string, int> inSchema;
  for (const auto& property : schema.at("$defs").at("step").at("properties").items()) {
    ++inSchema[property.key()];
  }
  const std::string doc = SourceFile("docs/scenario-format.md");
  const std::size_t section = doc.find("\n## Steps\n");
  ASSERT_NE(section, std::string::npos) << "docs/scenario-format.md has no section on steps";
  const std::size_t start = doc.find("\n| field |", section);
  ASSERT_NE(start, std::string::npos) << "the section on steps has no table of fields";
  const std::string rows = doc.substr(start, doc.find("\n\n", start + 1) - start);
  std::map<std::string, int> inFormat;
  const std::regex row(R"(\n\| ([^|]*) \|)");
  const std::regex name("`([A-Za-z]+)`");
  for (auto r = std::sregex_iterator(rows.begin(), rows.end(), row); r != std::sregex_iterator();
       ++r) {
    const std::string cell = (*r)[1];
    for (auto n = std::sregex_iterator(cell.begin(), cell.end(), name); n != std::sregex_iterator();
         ++n) {
      ++inFormat[(*n)[1]];
    }
  }
  for (const char* field : kStepFields) {
    EXPECT_EQ(inSchema[field], 1) << "\"" << field << "\" in the schema's step properties";
    EXPECT_EQ(inFormat[field], 1) << "\"" << field << "\" in the format's table of step fields";
    inSchema.erase(field);
    inFormat.erase(field);
  }
  for (const auto& [other, count] : inSchema) {
    ADD_FAILURE() << "the schema's step property \"" << other << "\" is no step field";
  }
  for (const auto& [other, count] : inFormat) {
    ADD_FAILURE() << "the format's table of step fields names \"" << other << "\", no field";
  }
}

}  // namespace
