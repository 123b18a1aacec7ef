#pragma once

// Field tables of component, asset and record types. A type registers its inspector fields once
// (`static void Reflect(TypeBuilder<T>&)`); the same table reads content files, copies objects for
// `Instantiate` (remapping references inside the copied tree) and lets validation report unknown
// or mistyped fields.

#include "engine/math/Math.h"
#include "engine/scene/Asset.h"
#include "engine/scene/ContentValue.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Object.h"

#include <concepts>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

namespace engine
{
    class Component;
    class GameObject;
    class Transform;

    /// Where references in content are resolved: prefabs, assets and paths inside the file's tree.
    class ContentResolver
    {
    public:
        virtual ~ContentResolver() = default;
        /// The root of a prefab template ("enemies/grunt"), or nullptr with `error` set.
        virtual GameObject* LoadPrefab(const std::string& name, std::string& error) = 0;
        /// A data asset by path below content ("levels/level1", "materials/dead").
        virtual std::shared_ptr<Asset> LoadAsset(const std::string& name, std::string& error) = 0;
    };

    /// State of one content read: the first error, deferred reference fix-ups and the resolver.
    class ReadContext
    {
    public:
        explicit ReadContext(ContentResolver* resolver) : m_resolver(resolver) {}

        /// Records an error at `where` (the first one wins); returns false for convenience.
        bool Fail(const ContentValue& where, const std::string& message);
        /// Records a problem that a type's own check found in `object`. A problem that opens with a
        /// field ("ZoneCount.min: ...", "Bullets[2]: ...") is placed at that field's value, or at
        /// the object with the field's path when the file leaves the field to its default.
        bool FailAtField(const ContentValue& object, const std::string& problem);
        bool Failed() const { return !m_error.empty(); }
        const std::string& Error() const { return m_error; }

        ContentResolver* Resolver() const { return m_resolver; }
        /// Root of the tree being read; "path" references are relative to it.
        GameObject* Root() const { return m_root; }
        void SetRoot(GameObject* root) { m_root = root; }
        /// For scene files: the scene's root objects; a path then starts with a root's name.
        void AddSceneRoot(GameObject* root) { m_sceneRoots.push_back(root); }
        const std::vector<GameObject*>& SceneRoots() const { return m_sceneRoots; }
        /// The object at `path` ("" is the root), or nullptr.
        GameObject* FindByPath(const std::string& path) const;

        /// Runs after the whole tree exists (path references need every object).
        void Defer(std::function<void()> fixup) { m_fixups.push_back(std::move(fixup)); }
        void RunFixups();

    private:
        ContentResolver* m_resolver;
        GameObject* m_root = nullptr;
        std::vector<GameObject*> m_sceneRoots;
        std::string m_error;
        std::vector<std::function<void()>> m_fixups;
    };

    /// Maps objects of a copied tree to their copies, so references inside the tree follow it.
    class CopyContext
    {
    public:
        void Map(const Object* original, Object* copy) { m_map[original] = copy; }
        /// The copy of `original`, or `original` itself when it lies outside the copied tree.
        Object* Remap(Object* original) const
        {
            auto it = m_map.find(original);
            return it == m_map.end() ? original : it->second;
        }

    private:
        std::unordered_map<const Object*, Object*> m_map;
    };

    /// How one field type reads from content and copies itself.
    class FieldType
    {
    public:
        virtual ~FieldType() = default;
        virtual std::string Name() const = 0;
        virtual bool Read(const ContentValue& value, void* field, ReadContext& ctx) const = 0;
        virtual void Copy(const void* source, void* target, const CopyContext& ctx) const = 0;
    };

    /// One registered field of a type.
    struct FieldInfo
    {
        std::string Name;
        const FieldType* Type = nullptr;
        std::function<void*(void*)> Access; // object of the registered type -> field
        /// For a string field (or a list of them) whose values are ids: the id list they come from
        /// ("PoolIds"), checked as the field is read. Empty for other fields.
        std::string IdList;
    };

    /// A registered component, asset or record type.
    struct TypeInfo
    {
        enum class Category
        {
            Component,
            Asset,
            Record,
        };
        std::string Name;
        Category Kind = Category::Record;
        std::type_index Type = typeid(void);
        std::vector<FieldInfo> Fields;
        std::function<Component*(GameObject&)> AddComponentTo;      // components
        std::function<std::shared_ptr<Asset>()> CreateAsset;        // assets
        std::function<void*(Component*)> FromComponent;             // components: Component* -> T*
        std::function<void*(Asset*)> FromAsset;                     // assets: Asset* -> T*
        std::function<std::string(const void*)> Check;             // the type's own content check, if any

        const FieldInfo* FindField(std::string_view name) const;
        /// Reads every member of `object` (a content object) into `target`, refusing unknown
        /// members; `skip` lists members that the caller handles itself ("type").
        bool ReadFields(const ContentValue& object, void* target, ReadContext& ctx,
                        std::initializer_list<std::string_view> skip = {}) const;
        void CopyFields(const void* source, void* target, const CopyContext& ctx) const;

    private:
        static bool CheckIds(const FieldInfo& field, const ContentValue& value, ReadContext& ctx);
    };

    template <class T>
    class TypeBuilder
    {
    public:
        explicit TypeBuilder(TypeInfo& info) : m_info(info) {}

        /// Registers a field under its inspector name.
        template <class M, class C>
        TypeBuilder& Field(std::string name, M C::*member);
        /// Registers a string field (or a list of strings) whose values are ids of the named id
        /// list: content that gives an id the list does not hold is refused with the field's line.
        template <class M, class C>
        TypeBuilder& IdField(std::string name, M C::*member, std::string_view idList);

    private:
        TypeInfo& m_info;
    };

    /// Every registered type, by name and by C++ type.
    class TypeRegistry
    {
    public:
        static TypeRegistry& Get();

        template <class T>
        void RegisterComponent(const std::string& name);
        template <class T>
        void RegisterAsset(const std::string& name);
        template <class T>
        const TypeInfo& RegisterRecord(const std::string& name);
        /// Names for the values of an enum (read as a name or its number).
        template <class E>
        void RegisterEnum(const std::string& name, std::vector<std::pair<std::string, E>> values);

        const TypeInfo* Find(std::string_view name) const;
        const TypeInfo* Find(std::type_index type) const;
        template <class T>
        const TypeInfo* Find() const
        {
            return Find(std::type_index(typeid(T)));
        }

        struct EnumInfo
        {
            std::string Name;
            std::vector<std::pair<std::string, int64_t>> Values;
        };
        const EnumInfo* FindEnum(std::type_index type) const;

        /// How a value of an id field is checked: "" when `id` is in the list `idList`, otherwise
        /// why not. Set by the game, which owns the id lists; without it ids are not checked.
        using IdCheck = std::function<std::string(ContentResolver* resolver, std::string_view idList, std::string_view id)>;
        void SetIdCheck(IdCheck check) { m_idCheck = std::move(check); }
        const IdCheck& GetIdCheck() const { return m_idCheck; }

    private:
        TypeInfo& Add(const std::string& name, std::type_index type);
        std::vector<std::unique_ptr<TypeInfo>> m_types;
        std::unordered_map<std::string, TypeInfo*> m_byName;
        std::unordered_map<std::type_index, TypeInfo*> m_byType;
        std::unordered_map<std::type_index, EnumInfo> m_enums;
        IdCheck m_idCheck;
    };

    // ---- Field types ---------------------------------------------------------------------------

    template <class T, class = void>
    struct FieldTypeOf;

    /// The field type of T: primitives, strings, vectors, colours, arrays, references to scene
    /// objects (`Ref<T>`), assets (`std::shared_ptr<T>`), enums and registered records.
    template <class T>
    const FieldType& GetFieldType()
    {
        static const typename FieldTypeOf<T>::Type s_type;
        return s_type;
    }

    // Primitive and value types: read in Reflection.cpp, copied by assignment.
    template <class T>
    class ValueFieldType final : public FieldType
    {
    public:
        std::string Name() const override;
        bool Read(const ContentValue& value, void* field, ReadContext& ctx) const override;
        void Copy(const void* source, void* target, const CopyContext&) const override
        {
            *static_cast<T*>(target) = *static_cast<const T*>(source);
        }
    };

#define ENGINE_VALUE_FIELD(T)                                                                                          \
    template <>                                                                                                        \
    struct FieldTypeOf<T>                                                                                              \
    {                                                                                                                  \
        using Type = ValueFieldType<T>;                                                                                \
    };
    ENGINE_VALUE_FIELD(bool)
    ENGINE_VALUE_FIELD(int)
    ENGINE_VALUE_FIELD(int64_t)
    ENGINE_VALUE_FIELD(float)
    ENGINE_VALUE_FIELD(double)
    ENGINE_VALUE_FIELD(std::string)
    ENGINE_VALUE_FIELD(Vector2)
    ENGINE_VALUE_FIELD(Vector3)
    ENGINE_VALUE_FIELD(Vector4)
    ENGINE_VALUE_FIELD(Quaternion)
    ENGINE_VALUE_FIELD(Color)
#undef ENGINE_VALUE_FIELD

#define ENGINE_VALUE_FIELD_DECL(T)                                                                                     \
    template <>                                                                                                        \
    std::string ValueFieldType<T>::Name() const;                                                                       \
    template <>                                                                                                        \
    bool ValueFieldType<T>::Read(const ContentValue& value, void* field, ReadContext& ctx) const;
    ENGINE_VALUE_FIELD_DECL(bool)
    ENGINE_VALUE_FIELD_DECL(int)
    ENGINE_VALUE_FIELD_DECL(int64_t)
    ENGINE_VALUE_FIELD_DECL(float)
    ENGINE_VALUE_FIELD_DECL(double)
    ENGINE_VALUE_FIELD_DECL(std::string)
    ENGINE_VALUE_FIELD_DECL(Vector2)
    ENGINE_VALUE_FIELD_DECL(Vector3)
    ENGINE_VALUE_FIELD_DECL(Vector4)
    ENGINE_VALUE_FIELD_DECL(Quaternion)
    ENGINE_VALUE_FIELD_DECL(Color)
#undef ENGINE_VALUE_FIELD_DECL

    template <class E>
    class EnumFieldType final : public FieldType
    {
    public:
        std::string Name() const override
        {
            const auto* info = TypeRegistry::Get().FindEnum(typeid(E));
            return info ? info->Name : "enum";
        }
        bool Read(const ContentValue& value, void* field, ReadContext& ctx) const override
        {
            const auto* info = TypeRegistry::Get().FindEnum(typeid(E));
            if (value.IsInteger() && info)
            {
                // Only a listed value: any other number would make an enum the code never handles.
                for (const auto& [n, v] : info->Values)
                {
                    if (v == value.AsInteger())
                    {
                        *static_cast<E*>(field) = static_cast<E>(v);
                        return true;
                    }
                }
                return ctx.Fail(value, "no " + info->Name + " has the number " + std::to_string(value.AsInteger()));
            }
            if (value.IsString() && info)
            {
                for (const auto& [n, v] : info->Values)
                {
                    if (n == value.AsString())
                    {
                        *static_cast<E*>(field) = static_cast<E>(v);
                        return true;
                    }
                }
                std::string names;
                for (const auto& [n, v] : info->Values)
                    names += (names.empty() ? "" : ", ") + n;
                return ctx.Fail(value, "unknown " + info->Name + " \"" + QuoteForError(value.AsString()) + "\" (one of " +
                                           names + ")");
            }
            return ctx.Fail(value, "expected " + Name() + " name, got " + ContentValue::KindName(value.GetKind()));
        }
        void Copy(const void* source, void* target, const CopyContext&) const override
        {
            *static_cast<E*>(target) = *static_cast<const E*>(source);
        }
    };

    template <class E>
    struct FieldTypeOf<E, std::enable_if_t<std::is_enum_v<E>>>
    {
        using Type = EnumFieldType<E>;
    };

    template <class U>
    class ArrayFieldType final : public FieldType
    {
    public:
        std::string Name() const override { return "array of " + GetFieldType<U>().Name(); }
        bool Read(const ContentValue& value, void* field, ReadContext& ctx) const override
        {
            if (!value.IsArray())
                return ctx.Fail(value, "expected " + Name() + ", got " + ContentValue::KindName(value.GetKind()));
            auto& vec = *static_cast<std::vector<U>*>(field);
            vec.clear();
            vec.resize(value.Elements().size());
            const FieldType& element = GetFieldType<U>();
            for (size_t i = 0; i < vec.size(); ++i)
            {
                if (!element.Read(value.Elements()[i], &vec[i], ctx))
                    return false;
            }
            return true;
        }
        void Copy(const void* source, void* target, const CopyContext& ctx) const override
        {
            const auto& src = *static_cast<const std::vector<U>*>(source);
            auto& dst = *static_cast<std::vector<U>*>(target);
            dst.clear();
            dst.resize(src.size());
            const FieldType& element = GetFieldType<U>();
            for (size_t i = 0; i < src.size(); ++i)
                element.Copy(&src[i], &dst[i], ctx);
        }
    };

    template <class U>
    struct FieldTypeOf<std::vector<U>>
    {
        using Type = ArrayFieldType<U>;
    };

    /// Resolution helpers for references, implemented in Reflection.cpp.
    namespace reflection
    {
        /// Resolves {"path": "A/B"} against the read's root, {"prefab": "x"} through the resolver.
        /// Calls `assign` with the object (deferred for paths).
        bool ReadObjectReference(const ContentValue& value, ReadContext& ctx, const std::string& typeName,
                                 std::function<bool(GameObject*, const ContentValue&)> assign);
        bool ReadAssetReference(const ContentValue& value, ReadContext& ctx, std::shared_ptr<Asset>& out);
    }

    template <class U>
    class RefFieldType final : public FieldType
    {
    public:
        std::string Name() const override { return "reference"; }
        bool Read(const ContentValue& value, void* field, ReadContext& ctx) const override
        {
            auto* ref = static_cast<Ref<U>*>(field);
            *ref = nullptr;
            return reflection::ReadObjectReference(value, ctx, Name(), [ref, &ctx](GameObject* go, const ContentValue& where) {
                if constexpr (std::is_same_v<U, GameObject>)
                {
                    *ref = go;
                    return true;
                }
                else
                {
                    U* c = FindOn(go);
                    if (!c)
                        return ctx.Fail(where, "the referenced object has no component of the expected type");
                    *ref = c;
                    return true;
                }
            });
        }
        void Copy(const void* source, void* target, const CopyContext& ctx) const override
        {
            const auto& src = *static_cast<const Ref<U>*>(source);
            auto& dst = *static_cast<Ref<U>*>(target);
            U* original = src.Get();
            dst = original ? static_cast<U*>(ctx.Remap(const_cast<std::remove_const_t<U>*>(original))) : nullptr;
        }

    private:
        static U* FindOn(GameObject* go) { return go->GetComponent<U>(); }
    };

    template <class U>
    struct FieldTypeOf<Ref<U>>
    {
        using Type = RefFieldType<U>;
    };

    template <class U>
    class AssetFieldType final : public FieldType
    {
    public:
        std::string Name() const override { return "asset"; }
        bool Read(const ContentValue& value, void* field, ReadContext& ctx) const override
        {
            auto* ptr = static_cast<std::shared_ptr<U>*>(field);
            ptr->reset();
            std::shared_ptr<Asset> asset;
            if (!reflection::ReadAssetReference(value, ctx, asset))
                return false;
            if (!asset)
                return true;
            *ptr = std::dynamic_pointer_cast<U>(asset);
            if (!*ptr)
                return ctx.Fail(value, "the asset \"" + asset->GetName() + "\" is not of the expected type");
            return true;
        }
        void Copy(const void* source, void* target, const CopyContext&) const override
        {
            *static_cast<std::shared_ptr<U>*>(target) = *static_cast<const std::shared_ptr<U>*>(source);
        }
    };

    template <class U>
    struct FieldTypeOf<std::shared_ptr<U>, std::enable_if_t<std::is_base_of_v<Asset, U>>>
    {
        using Type = AssetFieldType<U>;
    };

    template <class R>
    concept Reflectable = requires(TypeBuilder<R>& b) { R::Reflect(b); };

    /// A type that checks its own values once read: `ContentProblem()` returns "" when they are
    /// usable, otherwise what is wrong, opening with the field ("m_health.min: must be at least 1").
    template <class T>
    concept ContentChecked = requires(const T& t) {
        { t.ContentProblem() } -> std::convertible_to<std::string>;
    };

    template <class T>
    void SetContentCheck(TypeInfo& info)
    {
        if constexpr (ContentChecked<T>)
            info.Check = [](const void* object) -> std::string { return static_cast<const T*>(object)->ContentProblem(); };
    }

    /// A plain record (struct) with its own field table, read from a content object.
    template <class R>
    class RecordFieldType final : public FieldType
    {
    public:
        std::string Name() const override { return Info().Name; }
        bool Read(const ContentValue& value, void* field, ReadContext& ctx) const override
        {
            if (!value.IsObject())
                return ctx.Fail(value, "expected " + Name() + " object, got " + ContentValue::KindName(value.GetKind()));
            if (!Info().ReadFields(value, field, ctx))
                return false;
            if (Info().Check)
            {
                if (std::string problem = Info().Check(field); !problem.empty())
                    return ctx.FailAtField(value, problem);
            }
            return true;
        }
        void Copy(const void* source, void* target, const CopyContext& ctx) const override
        {
            Info().CopyFields(source, target, ctx);
        }

    private:
        static const TypeInfo& Info()
        {
            if (const TypeInfo* info = TypeRegistry::Get().Find<R>())
                return *info;
            return TypeRegistry::Get().RegisterRecord<R>(typeid(R).name());
        }
    };

    template <class R>
    struct FieldTypeOf<R, std::enable_if_t<Reflectable<R> && !std::is_base_of_v<Component, R> && !std::is_base_of_v<Asset, R>>>
    {
        using Type = RecordFieldType<R>;
    };

    // ---- Registration ----------------------------------------------------------------------------

    template <class T>
    template <class M, class C>
    TypeBuilder<T>& TypeBuilder<T>::Field(std::string name, M C::*member)
    {
        static_assert(std::is_base_of_v<C, T>, "the field must belong to the type or one of its bases");
        FieldInfo f;
        f.Name = std::move(name);
        f.Type = &GetFieldType<M>();
        f.Access = [member](void* object) -> void* { return &(static_cast<T*>(object)->*member); };
        for (auto& existing : m_info.Fields)
        {
            if (existing.Name == f.Name)
            {
                existing = std::move(f);
                return *this;
            }
        }
        m_info.Fields.push_back(std::move(f));
        return *this;
    }

    template <class T>
    template <class M, class C>
    TypeBuilder<T>& TypeBuilder<T>::IdField(std::string name, M C::*member, std::string_view idList)
    {
        static_assert(std::is_same_v<M, std::string> || std::is_same_v<M, std::vector<std::string>>,
                      "an id field holds a string or a list of strings");
        const std::string fieldName = name;
        Field(std::move(name), member);
        for (auto& field : m_info.Fields)
        {
            if (field.Name == fieldName)
                field.IdList = std::string(idList);
        }
        return *this;
    }

    template <class T>
    void TypeRegistry::RegisterComponent(const std::string& name)
    {
        TypeInfo& info = Add(name, typeid(T));
        info.Kind = TypeInfo::Category::Component;
        info.AddComponentTo = [](GameObject& go) -> Component* { return go.AddComponent<T>(); };
        info.FromComponent = [](Component* c) -> void* { return static_cast<T*>(c); };
        SetContentCheck<T>(info);
        if constexpr (Reflectable<T>)
        {
            TypeBuilder<T> builder(info);
            T::Reflect(builder);
        }
    }

    template <class T>
    void TypeRegistry::RegisterAsset(const std::string& name)
    {
        TypeInfo& info = Add(name, typeid(T));
        info.Kind = TypeInfo::Category::Asset;
        info.CreateAsset = []() -> std::shared_ptr<Asset> { return std::make_shared<T>(); };
        info.FromAsset = [](Asset* a) -> void* { return static_cast<T*>(a); };
        SetContentCheck<T>(info);
        if constexpr (Reflectable<T>)
        {
            TypeBuilder<T> builder(info);
            T::Reflect(builder);
        }
    }

    template <class T>
    const TypeInfo& TypeRegistry::RegisterRecord(const std::string& name)
    {
        if (const TypeInfo* existing = Find<T>())
            return *existing;
        TypeInfo& info = Add(name, typeid(T));
        info.Kind = TypeInfo::Category::Record;
        SetContentCheck<T>(info);
        TypeBuilder<T> builder(info);
        T::Reflect(builder);
        return info;
    }

    template <class E>
    void TypeRegistry::RegisterEnum(const std::string& name, std::vector<std::pair<std::string, E>> values)
    {
        EnumInfo info;
        info.Name = name;
        for (auto& [n, v] : values)
            info.Values.emplace_back(n, static_cast<int64_t>(v));
        m_enums[typeid(E)] = std::move(info);
    }
}
