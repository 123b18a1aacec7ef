/*
 * Fills C++ objects from parsed content by way of a registry of types and their fields.
 * TypeInfo::ReadFields matches each content member to a field, and that field's type reads the
 * value into the address that Access gives. Readers return false on failure, and ReadContext keeps
 * the first error with its place in the content. References by path are put off until RunFixups,
 * since their targets may not be built yet; the context and the content tree must therefore
 * outlive that call. Prefab and asset references are resolved at once.
 */
#include "engine/scene/Reflection.h"

#include "engine/scene/GameObject.h"

#include <cmath>
#include <cstdlib>
#include <limits>

namespace engine
{
    // ---- Contexts --------------------------------------------------------------------------

    bool ReadContext::Fail(const ContentValue& where, const std::string& message)
    {
        // The first failure wins, since later ones may only follow from it. The fixed false result
        // lets readers write `return ctx.Fail(...)`.
        if (m_error.empty())
            m_error = where.Where() + ": " + message;
        return false;
    }

    // Turns a message that names a field path into an error at that field's own place. For
    // "A.b[2].c: too large" it goes from `object` to A, b, element 2 and c, then reports "too
    // large" there.
    bool ReadContext::FailAtField(const ContentValue& object, const std::string& problem)
    {
        // The field path is what comes before the first ": ", in the form "A.b[2].c".
        const size_t colon = problem.find(": ");
        std::string_view spec = colon == std::string::npos ? std::string_view() : std::string_view(problem).substr(0, colon);
        // A space or quote marks ordinary prose that happens to hold a colon; such a message is
        // reported whole, at `object`.
        const bool isFieldPath =
            !spec.empty() && spec.find_first_of(" \"'") == std::string_view::npos && spec.front() != '[';
        if (!isFieldPath)
            return Fail(object, problem);
        const std::string message = problem.substr(colon + 2);
        // Stays at the deepest value found so far, which gives the line to report when the path
        // goes further than the content.
        const ContentValue* at = &object;
        std::string missing; // the part of the path the file does not hold
        size_t i = 0;
        while (i < spec.size())
        {
            std::string step;
            bool index = false;
            if (spec[i] == '[')
            {
                // "[2]" yields the step "2" and moves past the bracket; without a closing bracket
                // the whole message is reported at `object`.
                size_t end = spec.find(']', i);
                if (end == std::string_view::npos)
                    return Fail(object, problem);
                step = std::string(spec.substr(i + 1, end - i - 1));
                index = true;
                i = end + 1;
            }
            else
            {
                // Steps over the dot that separates names, which also makes sure the loop moves
                // forward.
                if (spec[i] == '.')
                    ++i;
                size_t end = spec.find_first_of(".[", i);
                if (end == std::string_view::npos)
                    end = spec.size();
                step = std::string(spec.substr(i, end - i));
                i = end;
            }
            const ContentValue* next = nullptr;
            // After the first step that is not found, nothing more is looked up; the remaining
            // steps are only added to `missing`.
            if (missing.empty())
            {
                if (index && at->IsArray())
                {
                    char* end = nullptr;
                    unsigned long n = std::strtoul(step.c_str(), &end, 10);
                    // Text left over after the digits, or an index past the end, counts as not
                    // found.
                    if (end && *end == '\0' && n < at->Elements().size())
                        next = &at->Elements()[n];
                }
                else if (!index && at->IsObject())
                    next = at->Find(step);
            }
            if (next)
                at = next;
            else
                missing += "/" + step;
        }
        if (missing.empty())
            return Fail(*at, message);
        // Nothing exists at the full path, so the position is put together here from the nearest
        // value found; an earlier error still stands, as in Fail.
        if (m_error.empty())
        {
            // The root's path is a lone slash, which would double up with the one `missing` begins
            // with.
            const std::string base = at->Path() == "/" ? std::string() : at->Path();
            m_error = at->File() + ":" + std::to_string(at->Line()) + " at " + base + missing + ": " + message;
        }
        return false;
    }

    void ReadContext::RunFixups()
    {
        // A fix-up may defer another (a reference inside a prefab loaded by a fix-up).
        for (size_t i = 0; i < m_fixups.size() && !Failed(); ++i)
        {
            // Moved out before it runs, because a fix-up that defers another may make the vector
            // reallocate under it.
            auto fn = std::move(m_fixups[i]);
            fn();
        }
        // After a failure the fix-ups not yet run are dropped as well.
        m_fixups.clear();
    }

    // With a root set, paths are relative to it, and "" or "." means the root itself. Without one,
    // the first part names a scene root: "Level/Door/Handle" looks for a root "Level" and then for
    // "Door/Handle" below it.
    GameObject* ReadContext::FindByPath(const std::string& path) const
    {
        if (m_root)
        {
            if (path.empty() || path == ".")
                return m_root;
            Transform* t = m_root->GetTransform().Find(path);
            return t ? &t->GetGameObject() : nullptr;
        }
        std::string_view first = path;
        std::string_view rest;
        if (size_t slash = path.find('/'); slash != std::string::npos)
        {
            first = std::string_view(path).substr(0, slash);
            rest = std::string_view(path).substr(slash + 1);
        }
        for (GameObject* root : m_sceneRoots)
        {
            if (root->GetName() != first)
                continue;
            if (rest.empty())
                return root;
            // Roots may share a name, so when the rest is not found under this one the search goes
            // on to the next.
            if (Transform* t = root->GetTransform().Find(rest))
                return &t->GetGameObject();
        }
        return nullptr;
    }

    // ---- Type info and registry ------------------------------------------------------------

    const FieldInfo* TypeInfo::FindField(std::string_view name) const
    {
        for (const auto& f : Fields)
        {
            if (f.Name == name)
                return &f;
        }
        return nullptr;
    }

    // Goes by the members present in the content, so a field that is not mentioned keeps the value
    // it had. The first failure ends the reading, and fields read before it stay written. `target`
    // must point to an object of the type this table describes.
    bool TypeInfo::ReadFields(const ContentValue& object, void* target, ReadContext& ctx,
                              std::initializer_list<std::string_view> skip) const
    {
        for (const auto& [key, value] : object.Members())
        {
            bool skipped = false;
            // Keys in `skip` are passed over without a check, so they need not be fields at all.
            for (auto s : skip)
                skipped = skipped || s == key;
            if (skipped)
                continue;
            const FieldInfo* field = FindField(key);
            if (!field)
            {
                // The known names go into the message, so a misspelt key can be put right from the
                // error alone.
                std::string known;
                for (const auto& f : Fields)
                    known += (known.empty() ? "" : ", ") + f.Name;
                return ctx.Fail(value, "unknown field \"" + key + "\" of " + Name +
                                           (known.empty() ? " (it has no fields)" : " (fields: " + known + ")"));
            }
            if (!field->Type->Read(value, field->Access(target), ctx))
                return false;
            // Runs after Read, so by now the value is known to have the kind the field expects.
            if (!field->IdList.empty() && !CheckIds(*field, value, ctx))
                return false;
        }
        return true;
    }

    bool TypeInfo::CheckIds(const FieldInfo& field, const ContentValue& value, ReadContext& ctx)
    {
        // With no check installed, ids are accepted as they are.
        const TypeRegistry::IdCheck& check = TypeRegistry::Get().GetIdCheck();
        if (!check)
            return true;
        // An empty id means "none"; the field's own reader has already checked the value's kind.
        const auto one = [&](const ContentValue& v) {
            if (!v.IsString() || v.AsString().empty())
                return true;
            std::string problem = check(ctx.Resolver(), field.IdList, v.AsString());
            // The check answers with an empty string when the id is good; other text becomes the
            // error at that very element.
            return problem.empty() || ctx.Fail(v, problem);
        };
        if (value.IsArray())
        {
            for (const ContentValue& element : value.Elements())
            {
                if (!one(element))
                    return false;
            }
            return true;
        }
        return one(value);
    }

    // Access takes a non-const pointer, hence the cast; the source goes in as the first argument
    // of Copy.
    void TypeInfo::CopyFields(const void* source, void* target, const CopyContext& ctx) const
    {
        for (const auto& f : Fields)
            f.Type->Copy(f.Access(const_cast<void*>(source)), f.Access(target), ctx);
    }

    TypeRegistry& TypeRegistry::Get()
    {
        // Built on first use, so code that registers types during static initialisation finds it
        // ready whatever the order of the source files.
        static TypeRegistry s_registry;
        return s_registry;
    }

    // Types are held by pointer, so the returned reference stays valid as m_types grows.
    TypeInfo& TypeRegistry::Add(const std::string& name, std::type_index type)
    {
        if (auto it = m_byType.find(type); it != m_byType.end())
        {
            // Registering again refreshes the table (tests register the same types repeatedly).
            TypeInfo& info = *it->second;
            // Only the fields are emptied: the entry keeps its first name, a different `name`
            // passed now is not recorded, and pointers to the TypeInfo still hold. Pointers to its
            // FieldInfo entries do not.
            info.Fields.clear();
            return info;
        }
        auto info = std::make_unique<TypeInfo>();
        info->Name = name;
        info->Type = type;
        TypeInfo* raw = info.get();
        m_types.push_back(std::move(info));
        // If another type already used this name, lookups by name now lead to the new one; the
        // older type can still be found by its type index.
        m_byName[name] = raw;
        m_byType[type] = raw;
        return *raw;
    }

    const TypeInfo* TypeRegistry::Find(std::string_view name) const
    {
        auto it = m_byName.find(std::string(name));
        return it == m_byName.end() ? nullptr : it->second;
    }

    const TypeInfo* TypeRegistry::Find(std::type_index type) const
    {
        auto it = m_byType.find(type);
        return it == m_byType.end() ? nullptr : it->second;
    }

    const TypeRegistry::EnumInfo* TypeRegistry::FindEnum(std::type_index type) const
    {
        auto it = m_enums.find(type);
        return it == m_enums.end() ? nullptr : &it->second;
    }

    // ---- Value fields ----------------------------------------------------------------------

    namespace
    {
        // Always returns false, like Fail, so readers can return its result directly.
        bool Mistyped(const ContentValue& v, ReadContext& ctx, const std::string& expected)
        {
            return ctx.Fail(v, "expected " + expected + ", got " + ContentValue::KindName(v.GetKind()));
        }

        // Every float of content (positions, sizes, speeds, times) is a number a level can use:
        // beyond the bound, physics and the level's layout stop making sense long before the float
        // itself overflows.
        bool ReadBoundedNumber(const ContentValue& v, ReadContext& ctx, double& out)
        {
            if (!v.IsNumber())
                return Mistyped(v, ctx, "number");
            // Written as a negated "within bounds" test so that NaN is refused too, since every
            // comparison with NaN is false; `> max` would let it through.
            if (!(std::fabs(v.AsNumber()) <= ContentLimits::c_MaxMagnitude))
                return ctx.Fail(v, "number out of range (content numbers lie between -1e6 and 1e6)");
            // Written only once the number has passed, so a failed read leaves the target as it
            // was.
            out = v.AsNumber();
            return true;
        }

        // Reads `count` floats that lie one after another from `out`, so callers pass the address
        // of a first component. An array must have exactly `count` numbers, while an object may
        // name just some: {"y": 2} read over (1, 1, 1) gives (1, 2, 1). A failure partway leaves
        // the earlier components written.
        bool ReadFloats(const ContentValue& v, ReadContext& ctx, float* out, size_t count, const char* name,
                        const char* const* keys)
        {
            if (v.IsArray())
            {
                if (v.Elements().size() != count)
                    return ctx.Fail(v, std::string("expected ") + name + " of " + std::to_string(count) + " numbers");
                for (size_t i = 0; i < count; ++i)
                {
                    double d = 0.0;
                    if (!ReadBoundedNumber(v.Elements()[i], ctx, d))
                        return false;
                    out[i] = static_cast<float>(d);
                }
                return true;
            }
            if (v.IsObject())
            {
                for (const auto& [k, m] : v.Members())
                {
                    size_t i = 0;
                    // Only the first `count` names are tried, so vector2 can share the four-name
                    // table and still refuse "z".
                    while (i < count && k != keys[i])
                        ++i;
                    if (i == count)
                        return ctx.Fail(m, std::string("unknown member \"") + k + "\" of " + name);
                    double d = 0.0;
                    if (!ReadBoundedNumber(m, ctx, d))
                        return false;
                    out[i] = static_cast<float>(d);
                }
                return true;
            }
            return Mistyped(v, ctx, name);
        }

        const char* const c_Xyzw[] = {"x", "y", "z", "w"};
        const char* const c_Rgba[] = {"r", "g", "b", "a"};
    }

    template <>
    std::string ValueFieldType<bool>::Name() const { return "boolean"; }
    template <>
    bool ValueFieldType<bool>::Read(const ContentValue& v, void* f, ReadContext& ctx) const
    {
        if (!v.IsBool())
            return Mistyped(v, ctx, "boolean");
        *static_cast<bool*>(f) = v.AsBool();
        return true;
    }

    template <>
    std::string ValueFieldType<int>::Name() const { return "integer"; }
    template <>
    bool ValueFieldType<int>::Read(const ContentValue& v, void* f, ReadContext& ctx) const
    {
        if (!v.IsInteger())
            return Mistyped(v, ctx, "integer");
        // Checked in the wider type before narrowing: 3000000000 is refused here, where the cast
        // would give a wrong number.
        if (v.AsInteger() < std::numeric_limits<int>::min() || v.AsInteger() > std::numeric_limits<int>::max())
            return ctx.Fail(v, "integer out of range");
        *static_cast<int*>(f) = static_cast<int>(v.AsInteger());
        return true;
    }

    template <>
    std::string ValueFieldType<int64_t>::Name() const { return "integer"; }
    template <>
    bool ValueFieldType<int64_t>::Read(const ContentValue& v, void* f, ReadContext& ctx) const
    {
        if (!v.IsInteger())
            return Mistyped(v, ctx, "integer");
        *static_cast<int64_t*>(f) = v.AsInteger();
        return true;
    }

    template <>
    std::string ValueFieldType<float>::Name() const { return "number"; }
    template <>
    bool ValueFieldType<float>::Read(const ContentValue& v, void* f, ReadContext& ctx) const
    {
        // Read as a double first, so the bound is tested on the number as parsed, before it is
        // rounded to float.
        double d = 0.0;
        if (!ReadBoundedNumber(v, ctx, d))
            return false;
        *static_cast<float*>(f) = static_cast<float>(d);
        return true;
    }

    template <>
    std::string ValueFieldType<double>::Name() const { return "number"; }
    template <>
    bool ValueFieldType<double>::Read(const ContentValue& v, void* f, ReadContext& ctx) const
    {
        return ReadBoundedNumber(v, ctx, *static_cast<double*>(f));
    }

    template <>
    std::string ValueFieldType<std::string>::Name() const { return "string"; }
    template <>
    bool ValueFieldType<std::string>::Read(const ContentValue& v, void* f, ReadContext& ctx) const
    {
        if (!v.IsString())
            return Mistyped(v, ctx, "string");
        *static_cast<std::string*>(f) = v.AsString();
        return true;
    }

    template <>
    std::string ValueFieldType<Vector2>::Name() const { return "vector2"; }
    template <>
    bool ValueFieldType<Vector2>::Read(const ContentValue& v, void* f, ReadContext& ctx) const
    {
        // Depends on Vector2 keeping x and y next to each other in that order; the larger vectors
        // rely on the same layout.
        return ReadFloats(v, ctx, &static_cast<Vector2*>(f)->x, 2, "vector2", c_Xyzw);
    }

    template <>
    std::string ValueFieldType<Vector3>::Name() const { return "vector3"; }
    template <>
    bool ValueFieldType<Vector3>::Read(const ContentValue& v, void* f, ReadContext& ctx) const
    {
        return ReadFloats(v, ctx, &static_cast<Vector3*>(f)->x, 3, "vector3", c_Xyzw);
    }

    template <>
    std::string ValueFieldType<Vector4>::Name() const { return "vector4"; }
    template <>
    bool ValueFieldType<Vector4>::Read(const ContentValue& v, void* f, ReadContext& ctx) const
    {
        return ReadFloats(v, ctx, &static_cast<Vector4*>(f)->x, 4, "vector4", c_Xyzw);
    }

    template <>
    std::string ValueFieldType<Quaternion>::Name() const { return "rotation"; }
    template <>
    bool ValueFieldType<Quaternion>::Read(const ContentValue& v, void* f, ReadContext& ctx) const
    {
        // Rotations are written as Euler angles in degrees: [x, y, z].
        Vector3 euler(0.0f);
        // The angles start at zero, not at the field's present rotation, so {"y": 90} means (0,
        // 90, 0). The field is assigned only after all angles have been read.
        if (!ReadFloats(v, ctx, &euler.x, 3, "rotation (Euler degrees)", c_Xyzw))
            return false;
        *static_cast<Quaternion*>(f) = math::Euler(euler);
        return true;
    }

    template <>
    std::string ValueFieldType<Color>::Name() const { return "colour"; }
    template <>
    bool ValueFieldType<Color>::Read(const ContentValue& v, void* f, ReadContext& ctx) const
    {
        // Four forms are accepted: a hex string, an array of three or four numbers, and an object
        // with any of r, g, b and a. Numbers are not clamped to 0..1; only the general content
        // bound applies. The field changes only when the whole colour has been read.
        auto* c = static_cast<Color*>(f);
        if (v.IsString())
        {
            const std::string& s = v.AsString();
            auto hex = [](char ch) -> int {
                if (ch >= '0' && ch <= '9')
                    return ch - '0';
                if (ch >= 'a' && ch <= 'f')
                    return ch - 'a' + 10;
                if (ch >= 'A' && ch <= 'F')
                    return ch - 'A' + 10;
                // Marks a character that is not a hex digit; the loop below turns it into an
                // error.
                return -1;
            };
            if ((s.size() != 7 && s.size() != 9) || s[0] != '#')
                return ctx.Fail(v, "expected a colour \"#RRGGBB\" or \"#RRGGBBAA\"");
            // Alpha is preset to 1, which is what "#RRGGBB" ends up with.
            float parts[4] = {1, 1, 1, 1};
            // Takes two digits per channel after the '#': a length of 7 gives three rounds and a
            // length of 9 gives four.
            for (size_t i = 0; i * 2 + 1 < s.size(); ++i)
            {
                int hi = hex(s[1 + i * 2]), lo = hex(s[2 + i * 2]);
                if (hi < 0 || lo < 0)
                    return ctx.Fail(v, "expected a colour \"#RRGGBB\" or \"#RRGGBBAA\"");
                // "80" is 8 * 16 + 0 = 128, and 128 / 255 is about 0.502.
                parts[i] = static_cast<float>(hi * 16 + lo) / 255.0f;
            }
            *c = Color(parts[0], parts[1], parts[2], parts[3]);
            return true;
        }
        // Three numbers need their own branch, because the general read below insists on four when
        // given an array.
        if (v.IsArray() && v.Elements().size() == 3)
        {
            float rgb[3];
            if (!ReadFloats(v, ctx, rgb, 3, "colour", c_Rgba))
                return false;
            *c = Color(rgb[0], rgb[1], rgb[2], 1.0f);
            return true;
        }
        // Starts from white, so members an object leaves out take white's value and not the
        // field's old one, unlike the vectors.
        Color out = Color::White();
        if (!ReadFloats(v, ctx, &out.r, 4, "colour", c_Rgba))
            return false;
        *c = out;
        return true;
    }

    // ---- References ------------------------------------------------------------------------

    namespace reflection
    {
        bool ReadObjectReference(const ContentValue& value, ReadContext& ctx, const std::string& typeName,
                                 std::function<bool(GameObject*, const ContentValue&)> assign)
        {
            // Null succeeds without calling `assign`, so the target keeps whatever it held.
            if (value.IsNull())
                return true;
            // Exactly one member is required, so a reference cannot name both a path and a prefab.
            if (!value.IsObject() || value.Size() != 1)
                return ctx.Fail(value, "expected a " + typeName + " as {\"path\": ...} or {\"prefab\": ...} or null");
            const auto& [kind, target] = value.Members().front();
            if (!target.IsString())
                return ctx.Fail(target, "expected a string");
            if (kind == "prefab")
            {
                if (!ctx.Resolver())
                    return ctx.Fail(target, "prefab references cannot be resolved here");
                std::string error;
                GameObject* prefab = ctx.Resolver()->LoadPrefab(target.AsString(), error);
                if (!prefab)
                    return ctx.Fail(target, error);
                // The outcome of `assign` becomes the result, so an `assign` that refuses the
                // object should also record why through the context.
                return assign(prefab, target);
            }
            if (kind == "path")
            {
                std::string path = target.AsString();
                const ContentValue* where = &target;
                // The path is copied, but `ctx` and `where` are only referred to, so both must
                // still exist when RunFixups runs this.
                ctx.Defer([&ctx, path, where, assign] {
                    GameObject* go = ctx.FindByPath(path);
                    if (!go)
                    {
                        ctx.Fail(*where, "no object at path \"" + path + "\"");
                        return;
                    }
                    // The result is dropped here: RunFixups watches Failed(), so a refusal shows
                    // only if `assign` reported it to the context.
                    assign(go, *where);
                });
                // Means only that the reference is well formed; a path that leads nowhere comes up
                // later, in RunFixups.
                return true;
            }
            return ctx.Fail(value, "unknown reference kind \"" + kind + "\" (use \"path\" or \"prefab\")");
        }

        bool ReadAssetReference(const ContentValue& value, ReadContext& ctx, std::shared_ptr<Asset>& out)
        {
            // Emptied first, so null clears the reference and a failed read does not leave the old
            // asset in place.
            out.reset();
            if (value.IsNull())
                return true;
            // Both "name" and {"asset": "name"} are accepted, and `name` then points at the string
            // itself, so a failed load is reported at that value.
            const ContentValue* name = nullptr;
            if (value.IsString())
                name = &value;
            else if (value.IsObject() && value.Size() == 1 && value.Members().front().first == "asset")
                name = &value.Members().front().second;
            // Also catches an "asset" member whose value is not a string, such as {"asset": 5}.
            if (!name || !name->IsString())
                return ctx.Fail(value, "expected an asset as {\"asset\": \"name\"}");
            if (!ctx.Resolver())
                return ctx.Fail(value, "asset references cannot be resolved here");
            std::string error;
            out = ctx.Resolver()->LoadAsset(name->AsString(), error);
            if (!out)
                return ctx.Fail(*name, error);
            return true;
        }
    }
}
